// A UDP socket on 127.0.0.1 that reads each datagram with the kernel's stamp of its arrival.
// On loopback the kernel stamps a datagram within the sender's call that sends it, so a clock
// the sender read before that call is earlier than the stamp, and one it read after is later:
// the stamps tell how much time really passed between a sender's steps, however loaded the
// machine and however late the datagrams are read.
#pragma once

#include "TestSupport.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace TestSupport
{
	class FStampingReceiver
	{
	public:
		struct FArrival
		{
			std::string Text;
			// The kernel's wall clock: only the difference between two arrivals means anything.
			std::chrono::nanoseconds At{0};
		};

		FStampingReceiver()
			: Descriptor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
		{
			sockaddr_in Address = LoopbackAddress();
			socklen_t Length = sizeof(Address);
			const int On = 1;
			if (Descriptor < 0 || ::setsockopt(Descriptor, SOL_SOCKET, SO_TIMESTAMPNS, &On, sizeof(On)) != 0
				|| ::bind(Descriptor, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0
				|| ::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
			{
				::close(Descriptor);
				throw std::runtime_error("cannot bind a stamping UDP receiver on 127.0.0.1");
			}
			BoundPort = ntohs(Address.sin_port);
		}
		~FStampingReceiver() { ::close(Descriptor); }
		FStampingReceiver(const FStampingReceiver&) = delete;
		FStampingReceiver& operator=(const FStampingReceiver&) = delete;

		int32 Port() const { return BoundPort; }

		// Call before anything is sent to it. The kernel starts stamping arrivals a moment after
		// the first socket asks it to, once a worker of its own has run, and until then stamps at
		// the read: waits until a datagram read 30 ms late shows it came earlier, for as long as
		// a starved worker might take. False when the kernel never did.
		bool AwaitStamps()
		{
			const int Probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
			const sockaddr_in To = LoopbackAddress(static_cast<std::uint16_t>(BoundPort));
			const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			bool bStamped = false;
			while (!bStamped && std::chrono::steady_clock::now() < GiveUp)
			{
				::sendto(Probe, "probe", 5, 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
				std::this_thread::sleep_for(std::chrono::milliseconds(30));
				const std::optional<FArrival> Arrival = Receive(Patience);
				bStamped = Arrival && WallNow() - Arrival->At >= std::chrono::milliseconds(25);
			}
			::close(Probe);
			return bStamped;
		}

		// The next datagram and its stamp, or nothing when none arrives within Timeout.
		std::optional<FArrival> Receive(const std::chrono::milliseconds Timeout)
		{
			pollfd Poll{Descriptor, POLLIN, 0};
			if (::poll(&Poll, 1, static_cast<int>(Timeout.count())) <= 0)
			{
				return std::nullopt;
			}
			std::array<char, 65536> Buffer{};
			iovec Vector{Buffer.data(), Buffer.size()};
			alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> Control{};
			msghdr Message{};
			Message.msg_iov = &Vector;
			Message.msg_iovlen = 1;
			Message.msg_control = Control.data();
			Message.msg_controllen = Control.size();
			const ssize_t Read = ::recvmsg(Descriptor, &Message, 0);
			if (Read < 0)
			{
				return std::nullopt;
			}
			const cmsghdr* const Header = CMSG_FIRSTHDR(&Message);
			if (Header == nullptr || Header->cmsg_level != SOL_SOCKET || Header->cmsg_type != SCM_TIMESTAMPNS)
			{
				throw std::runtime_error("a datagram came without the kernel's stamp of its arrival");
			}
			timespec Stamp{};
			std::memcpy(&Stamp, CMSG_DATA(Header), sizeof(Stamp));
			return FArrival{std::string(Buffer.data(), static_cast<std::size_t>(Read)),
				std::chrono::seconds(Stamp.tv_sec) + std::chrono::nanoseconds(Stamp.tv_nsec)};
		}

	private:
		// The clock the kernel stamps with.
		static std::chrono::nanoseconds WallNow()
		{
			timespec Now{};
			::clock_gettime(CLOCK_REALTIME, &Now);
			return std::chrono::seconds(Now.tv_sec) + std::chrono::nanoseconds(Now.tv_nsec);
		}

		// How long a datagram already sent is waited for: loopback queues it within the send.
		static constexpr std::chrono::milliseconds Patience{2000};

		int Descriptor;
		int32 BoundPort = 0;
	};
}
