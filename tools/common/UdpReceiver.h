// A UDP socket that receives datagrams, as the platform's controller would.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velomar
{
	// A failure that the user can mend: the message says what was wrong and what to do.
	class FUserError : public std::runtime_error
	{
	public:
		using std::runtime_error::runtime_error;
	};

	struct FEndpoint
	{
		std::string Address;
		std::uint16_t Port = 0;

		std::string ToString() const { return Address + ":" + std::to_string(Port); }
	};

	// "ADDR:PORT" with a dotted IPv4 address and a port 0..65535 (0: any free port).
	FEndpoint ParseEndpoint(const std::string& Text);

	struct FReceivedDatagram
	{
		std::vector<std::uint8_t> Payload;
		std::string From;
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
		// The next datagram, or nothing when none arrives within Timeout.
		std::optional<FReceivedDatagram> Receive(std::chrono::milliseconds Timeout);

	private:
		int Descriptor;
		std::vector<std::uint8_t> Buffer;
	};
}
