// A UDP socket that receives datagrams, as the platform's controller would.
#pragma once

#include "UserError.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Velomar
{
	struct FEndpoint
	{
		std::string Address;
		std::uint16_t Port = 0;

		std::string ToString() const { return Address + ":" + std::to_string(Port); }
	};

	// "ADDR:PORT" with a dotted IPv4 address and a port 0..65535 (0: any free port).
	FEndpoint ParseEndpoint(const std::string& Text);

	// One datagram as received. Payload and From point into the receiver, valid until its next receive.
	struct FReceivedDatagram
	{
		std::span<const std::uint8_t> Payload;
		std::string_view From;
		std::chrono::steady_clock::time_point At;
	};

	class FUdpReceiver
	{
	public:
		// Throws FUserError when the address cannot be bound (port in use, not a local address).
		explicit FUdpReceiver(const FEndpoint& Listen);
		~FUdpReceiver();
		FUdpReceiver(const FUdpReceiver&) = delete;
		FUdpReceiver& operator=(const FUdpReceiver&) = delete;

		FEndpoint LocalEndpoint() const;
		// The receive buffer the kernel granted, bytes as it reports them (twice what it keeps
		// for data: it counts its own bookkeeping too).
		int ReceiveBufferBytes() const;
		// The next datagram, or nothing when none arrives within Timeout.
		std::optional<FReceivedDatagram> Receive(std::chrono::milliseconds Timeout);
		// Every datagram queued now, up to BatchSize, in one system call; waits up to Timeout
		// only when none is queued. Empty when none arrived.
		std::span<const FReceivedDatagram> ReceiveBatch(std::chrono::milliseconds Timeout);

		static constexpr std::size_t BatchSize = 32;

	private:
		bool WaitReadable(std::chrono::milliseconds Timeout) const;
		std::size_t ReceiveQueued(std::size_t Slots);

		const std::string& SenderText(const sockaddr_in& Address);
		static std::chrono::steady_clock::time_point ArrivedAt(
			const msghdr& Message, std::chrono::steady_clock::time_point Now, std::chrono::system_clock::time_point WallNow);

		struct FSlot
		{
			sockaddr_in Address{};
			std::string From;
			// Room for the kernel's arrival stamp.
			alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> Control{};
		};

		// The texts of the last few senders: formatting an address costs more than receiving
		// the datagram, so each is formatted once while it keeps sending.
		struct FSender
		{
			std::uint32_t Address = 0;
			std::uint16_t Port = 0;
			std::string Text;
		};

		int Descriptor;
		std::vector<std::uint8_t> Buffer;
		std::array<FSlot, BatchSize> Slots;
		std::array<FSender, 8> Senders;
		std::size_t NextSender = 0;
		std::array<FReceivedDatagram, BatchSize> Received;
	};
}
