/*
 * Binds an IPv4 UDP socket and hands out datagrams with their sender's text and arrival time.
 * Receive and ReceiveBatch first take what is queued without waiting, and poll when nothing was
 * there; ReceiveQueued does the reading for both. What they return points into Buffer and Slots,
 * which the next read overwrites. SenderText and ArrivedAt turn the address and stamp the kernel
 * leaves beside a datagram into that text and a steady-clock time.
 */
#include "UdpReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <charconv>
#include <system_error>

namespace Velomar
{
	namespace
	{
		std::string ToText(const sockaddr_in& Address)
		{
			char Text[INET_ADDRSTRLEN] = {};
			::inet_ntop(AF_INET, &Address.sin_addr, Text, sizeof(Text));
			return std::string(Text) + ":" + std::to_string(ntohs(Address.sin_port));
		}
	}

	FEndpoint ParseEndpoint(const std::string& Text)
	{
		const std::size_t Colon = Text.rfind(':');
		in_addr Address{};
		int Port = -1;
		// Without a colon the port range is empty, so the parse fails without a pointer past the
		// text.
		const char* const PortBegin = Text.data() + (Colon == std::string::npos ? Text.size() : Colon + 1);
		const auto [End, Error] = std::from_chars(PortBegin, Text.data() + Text.size(), Port);
		// from_chars stops at the first character that is no digit and accepts a minus sign, so
		// "80x" is caught by End and "-1" by the range.
		if (Colon == std::string::npos || ::inet_pton(AF_INET, Text.substr(0, Colon).c_str(), &Address) != 1 || Error != std::errc()
			|| End != Text.data() + Text.size() || Port < 0 || Port > 65535)
		{
			throw FUserError("'" + Text + "' is not ADDR:PORT with a dotted IPv4 address and a port from 0 to 65535 (for example 0.0.0.0:11000)");
		}
		return FEndpoint{Text.substr(0, Colon), static_cast<std::uint16_t>(Port)};
	}

	FUdpReceiver::FUdpReceiver(const FEndpoint& Listen)
		: Descriptor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
		// A whole datagram of the largest size fits each slot, so that none is ever cut.
		, Buffer(BatchSize * 65536)
	{
		if (Descriptor < 0)
		{
			throw FUserError(std::string("cannot open a UDP socket: ") + std::generic_category().message(errno));
		}
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons(Listen.Port);
		::inet_pton(AF_INET, Listen.Address.c_str(), &Address.sin_addr);
		// The kernel's default holds about 2 ms of a 100 kHz flood: a short stall of the
		// process would lose datagrams. Beyond the system's ceiling where permitted (root or
		// CAP_NET_ADMIN), within it otherwise.
		constexpr int ReceiveBufferBytes = 4 << 20;
		// Each datagram's own arrival time from the kernel: a batch read at once would otherwise
		// give every datagram in it the time of the read.
		const int On = 1;
		::setsockopt(Descriptor, SOL_SOCKET, SO_TIMESTAMPNS, &On, sizeof(On));
		if (::setsockopt(Descriptor, SOL_SOCKET, SO_RCVBUFFORCE, &ReceiveBufferBytes, sizeof(ReceiveBufferBytes)) != 0)
		{
			::setsockopt(Descriptor, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof(ReceiveBufferBytes));
		}
		// Until it is bound the socket receives nothing, so the options above are in place before
		// the first datagram.
		if (::bind(Descriptor, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0)
		{
			// Kept before close, which may change errno. The close is needed here because a
			// constructor that throws gets no destructor call.
			const int Error = errno;
			::close(Descriptor);
			const std::string Where = Listen.ToString();
			if (Error == EADDRINUSE)
			{
				throw FUserError("cannot listen on " + Where + ": the port is in use (is another monitor or the game's controller running?); "
					+ "stop it or choose another port with --listen");
			}
			if (Error == EADDRNOTAVAIL)
			{
				throw FUserError("cannot listen on " + Where + ": the address is not one of this machine's; use 0.0.0.0 or a local address");
			}
			throw FUserError("cannot listen on " + Where + ": " + std::generic_category().message(Error));
		}
	}

	FUdpReceiver::~FUdpReceiver()
	{
		::close(Descriptor);
	}

	int FUdpReceiver::ReceiveBufferBytes() const
	{
		int Bytes = 0;
		socklen_t Length = sizeof(Bytes);
		::getsockopt(Descriptor, SOL_SOCKET, SO_RCVBUF, &Bytes, &Length);
		return Bytes;
	}

	// Asks the socket rather than repeating Listen, so after listening on port 0 this gives the
	// port the kernel picked.
	FEndpoint FUdpReceiver::LocalEndpoint() const
	{
		sockaddr_in Address{};
		socklen_t Length = sizeof(Address);
		::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length);
		char Text[INET_ADDRSTRLEN] = {};
		::inet_ntop(AF_INET, &Address.sin_addr, Text, sizeof(Text));
		return FEndpoint{Text, ntohs(Address.sin_port)};
	}

	bool FUdpReceiver::WaitReadable(std::chrono::milliseconds Timeout) const
	{
		pollfd Poll{Descriptor, POLLIN, 0};
		// A timeout (0) and a failure such as an interrupting signal (-1) both count as not
		// readable. An error on the socket also ends the wait, so true does not promise a
		// datagram.
		return ::poll(&Poll, 1, static_cast<int>(Timeout.count())) > 0;
	}

	// Reads what is queued into the first Count slots without waiting; returns how many arrived.
	std::size_t FUdpReceiver::ReceiveQueued(std::size_t Count)
	{
		// Built afresh for each call, since recvmmsg writes the received lengths back into the
		// headers. Count must not exceed BatchSize.
		std::array<iovec, BatchSize> Vectors{};
		std::array<mmsghdr, BatchSize> Messages{};
		// 65536 bytes, so slot 1 starts at byte 65536 and slot 2 at 131072.
		const std::size_t SlotBytes = Buffer.size() / BatchSize;
		for (std::size_t Slot = 0; Slot < Count; ++Slot)
		{
			Vectors[Slot] = iovec{Buffer.data() + Slot * SlotBytes, SlotBytes};
			Messages[Slot].msg_hdr.msg_iov = &Vectors[Slot];
			Messages[Slot].msg_hdr.msg_iovlen = 1;
			Messages[Slot].msg_hdr.msg_name = &Slots[Slot].Address;
			Messages[Slot].msg_hdr.msg_namelen = sizeof(sockaddr_in);
			Messages[Slot].msg_hdr.msg_control = Slots[Slot].Control.data();
			Messages[Slot].msg_hdr.msg_controllen = Slots[Slot].Control.size();
		}
		const int Read = ::recvmmsg(Descriptor, Messages.data(), static_cast<unsigned int>(Count), MSG_DONTWAIT, nullptr);
		// An empty queue and a failed read both come back as 0.
		if (Read <= 0)
		{
			return 0;
		}
		// Both clocks are read once, side by side, so that the whole batch is converted against
		// the same pair.
		const auto Now = std::chrono::steady_clock::now();
		const auto WallNow = std::chrono::system_clock::now();
		for (std::size_t Slot = 0; Slot < static_cast<std::size_t>(Read); ++Slot)
		{
			FSlot& Entry = Slots[Slot];
			// Copied into the slot instead of pointing at the cache: a batch can hold up to 32
			// senders, the cache 8, so a later datagram may replace the entry an earlier one used.
			Entry.From = SenderText(Entry.Address);
			Received[Slot] = FReceivedDatagram{std::span(Buffer.data() + Slot * SlotBytes, Messages[Slot].msg_len), Entry.From,
				ArrivedAt(Messages[Slot].msg_hdr, Now, WallNow)};
		}
		return static_cast<std::size_t>(Read);
	}

	// The kernel stamps the wall clock; moved onto the steady clock by how long ago it was. No
	// stamp, or one from the future (the wall clock set back), counts as now.
	std::chrono::steady_clock::time_point FUdpReceiver::ArrivedAt(
		const msghdr& Message, const std::chrono::steady_clock::time_point Now, const std::chrono::system_clock::time_point WallNow)
	{
		for (const cmsghdr* Header = CMSG_FIRSTHDR(&Message); Header != nullptr; Header = CMSG_NXTHDR(const_cast<msghdr*>(&Message), const_cast<cmsghdr*>(Header)))
		{
			if (Header->cmsg_level == SOL_SOCKET && Header->cmsg_type == SCM_TIMESTAMPNS)
			{
				timespec Stamp{};
				// Copied out because control data need not be aligned for a timespec.
				std::memcpy(&Stamp, CMSG_DATA(Header), sizeof(Stamp));
				const auto Arrived = std::chrono::system_clock::time_point(
					std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(Stamp.tv_sec) + std::chrono::nanoseconds(Stamp.tv_nsec)));
				// A stamp 3 ms before WallNow gives Now less 3 ms.
				const auto Ago = WallNow - Arrived;
				return Ago > std::chrono::system_clock::duration::zero() ? Now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(Ago) : Now;
			}
		}
		return Now;
	}

	const std::string& FUdpReceiver::SenderText(const sockaddr_in& Address)
	{
		for (const FSender& Sender : Senders)
		{
			// An empty Text marks an unused entry, whose zero address and port must not count as a
			// match. Both sides stay in network byte order.
			if (!Sender.Text.empty() && Sender.Address == Address.sin_addr.s_addr && Sender.Port == Address.sin_port)
			{
				return Sender.Text;
			}
		}
		// Entries are replaced in turn, however recently used: a ninth sender takes the place of
		// the first.
		FSender& Replaced = Senders[NextSender];
		NextSender = (NextSender + 1) % Senders.size();
		Replaced = FSender{Address.sin_addr.s_addr, Address.sin_port, ToText(Address)};
		return Replaced.Text;
	}

	std::optional<FReceivedDatagram> FUdpReceiver::Receive(std::chrono::milliseconds Timeout)
	{
		// The second read runs only after a successful wait, and may still find nothing.
		if (ReceiveQueued(1) == 1 || (WaitReadable(Timeout) && ReceiveQueued(1) == 1))
		{
			return Received[0];
		}
		return std::nullopt;
	}

	std::span<const FReceivedDatagram> FUdpReceiver::ReceiveBatch(std::chrono::milliseconds Timeout)
	{
		std::size_t Count = ReceiveQueued(BatchSize);
		// The wait ends with the first arrival, so a batch read after it may hold a single
		// datagram.
		if (Count == 0 && WaitReadable(Timeout))
		{
			Count = ReceiveQueued(BatchSize);
		}
		return std::span(Received.data(), Count);
	}
}
