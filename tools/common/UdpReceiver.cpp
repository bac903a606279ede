#include "UdpReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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
		const char* const PortBegin = Text.data() + (Colon == std::string::npos ? Text.size() : Colon + 1);
		const auto [End, Error] = std::from_chars(PortBegin, Text.data() + Text.size(), Port);
		if (Colon == std::string::npos || ::inet_pton(AF_INET, Text.substr(0, Colon).c_str(), &Address) != 1 || Error != std::errc()
			|| End != Text.data() + Text.size() || Port < 0 || Port > 65535)
		{
			throw FUserError("'" + Text + "' is not ADDR:PORT with a dotted IPv4 address and a port from 0 to 65535 (for example 0.0.0.0:11000)");
		}
		return FEndpoint{Text.substr(0, Colon), static_cast<std::uint16_t>(Port)};
	}

	FUdpReceiver::FUdpReceiver(const FEndpoint& Listen)
		: Descriptor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
		, Buffer(65536)
	{
		if (Descriptor < 0)
		{
			throw FUserError(std::string("cannot open a UDP socket: ") + std::generic_category().message(errno));
		}
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons(Listen.Port);
		::inet_pton(AF_INET, Listen.Address.c_str(), &Address.sin_addr);
		if (::bind(Descriptor, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0)
		{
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

	FEndpoint FUdpReceiver::LocalEndpoint() const
	{
		sockaddr_in Address{};
		socklen_t Length = sizeof(Address);
		::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length);
		char Text[INET_ADDRSTRLEN] = {};
		::inet_ntop(AF_INET, &Address.sin_addr, Text, sizeof(Text));
		return FEndpoint{Text, ntohs(Address.sin_port)};
	}

	std::optional<FReceivedDatagram> FUdpReceiver::Receive(std::chrono::milliseconds Timeout)
	{
		pollfd Poll{Descriptor, POLLIN, 0};
		if (::poll(&Poll, 1, static_cast<int>(Timeout.count())) <= 0)
		{
			return std::nullopt;
		}
		sockaddr_in From{};
		socklen_t FromLength = sizeof(From);
		const ssize_t Read = ::recvfrom(Descriptor, Buffer.data(), Buffer.size(), 0, reinterpret_cast<sockaddr*>(&From), &FromLength);
		if (Read < 0)
		{
			return std::nullopt;
		}
		return FReceivedDatagram{std::vector<std::uint8_t>(Buffer.begin(), Buffer.begin() + Read), ToText(From), std::chrono::steady_clock::now()};
	}
}
