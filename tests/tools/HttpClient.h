// A browser's side of the browser view, byte by byte over loopback: raw connections that send
// what a test says and read what comes back, and a GET whose answer is taken apart.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TestSupport
{
	constexpr std::string_view StreamRequest = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

	// How long a test waits for what takes a moment on any machine: only a fault runs it out.
	constexpr std::chrono::seconds HttpPatience{30};

	// A TCP connection to Port on loopback that sends Request (by default, asks for the event
	// stream); ReceiveBuffer small to play a browser that stops reading; From another loopback
	// address than 127.0.0.1, and a client port of its own choosing, to play another machine.
	class FRawStream
	{
	public:
		explicit FRawStream(std::uint16_t Port, int ReceiveBuffer = 0, std::string_view Request = StreamRequest, const char* From = nullptr,
			std::uint16_t FromPort = 0);
		~FRawStream();
		FRawStream(const FRawStream&) = delete;
		FRawStream& operator=(const FRawStream&) = delete;

		// Reads until Text has arrived (true), or the server closes or nothing comes for the
		// test's patience (false).
		bool ReadUntil(std::string_view Text);
		// The same, for Text to come anew after what has come so far.
		bool ReadNew(std::string_view Text);
		// Sends Text on the same connection; false when the server has closed it.
		bool Send(std::string_view Text) const;
		// Reads until the server closes the connection (true) or nothing comes for the test's
		// patience (false).
		bool ReadToEnd();
		bool Connected() const { return bConnected; }
		int Descriptor() const { return Socket; }
		std::uint16_t LocalPort() const;
		const std::string& Text() const { return Received; }

	private:
		// Reads until Text has arrived at or after the offset Start of what came.
		bool ReadFrom(std::string_view Text, std::size_t Start);

		int Socket;
		bool bConnected = false;
		bool bClosed = false;
		std::string Received;
	};

	struct FHttpAnswer
	{
		int Status = 0;
		std::vector<std::pair<std::string, std::string>> Headers;
		std::string Body;

		// The value of the first header of that name (any case), empty when there is none.
		std::string Header(std::string_view Name) const;
		std::size_t HeaderCount(std::string_view Name) const;
	};

	// Asks for Path with Connection: close and the given headers, and reads the whole answer;
	// nothing when the connection fails or the answer is no HTTP.
	std::optional<FHttpAnswer> HttpGet(std::uint16_t Port, std::string_view Path, const std::vector<std::pair<std::string, std::string>>& Headers = {});
}
