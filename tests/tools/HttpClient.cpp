/*
 * Opens TCP connections over loopback, collects what arrives and splits a complete HTTP answer
 * into status, headers and body. The reading methods all end in ReadFrom, which appends to
 * Received and never trims it, so Text() keeps everything read so far. HttpGet builds on that: it
 * connects, reads until the server closes, and only then parses.
 */
#include "HttpClient.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace TestSupport
{
	namespace
	{
		bool SameName(std::string_view A, std::string_view B)
		{
			return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
				return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
			});
		}
	}

	FRawStream::FRawStream(std::uint16_t Port, int ReceiveBuffer, std::string_view Request, const char* From, std::uint16_t FromPort)
		: Socket(::socket(AF_INET, SOCK_STREAM, 0))
	{
		// Set before connect, because TCP settles its window scaling during the handshake.
		if (ReceiveBuffer > 0)
		{
			::setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof(ReceiveBuffer));
		}
		bool bBound = true;
		if (From != nullptr || FromPort != 0)
		{
			sockaddr_in Local = LoopbackAddress(FromPort);
			bBound = From == nullptr || ::inet_pton(AF_INET, From, &Local.sin_addr) == 1;
			bBound = bBound && ::bind(Socket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) == 0;
		}
		const sockaddr_in To = LoopbackAddress(Port);
		bConnected = bBound && ::connect(Socket, reinterpret_cast<const sockaddr*>(&To), sizeof(To)) == 0;
		bConnected = bConnected && (Request.empty() || Send(Request));
	}

	FRawStream::~FRawStream()
	{
		::close(Socket);
	}

	bool FRawStream::ReadUntil(std::string_view Text)
	{
		return ReadFrom(Text, 0);
	}

	bool FRawStream::ReadNew(std::string_view Text)
	{
		return ReadFrom(Text, Received.size());
	}

	bool FRawStream::ReadFrom(std::string_view Text, std::size_t Start)
	{
		timeval Timeout{HttpPatience.count(), 0};
		::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
		char Buffer[4096];
		// Only the bytes that came since the last look can complete Text: a frame of megabytes
		// is not searched again for every piece.
		std::size_t From = Start;
		while (Received.find(Text, From) == std::string::npos)
		{
			// Steps back Text.size() - 1 bytes so that a match split across two pieces is found:
			// with 10 bytes held and a Text of 4, the next search starts at 7. Start is the floor,
			// which keeps ReadNew from matching older bytes.
			From = std::max(Start, Received.size() < Text.size() ? 0 : Received.size() - Text.size() + 1);
			const ssize_t Count = ::recv(Socket, Buffer, sizeof(Buffer), 0);
			if (Count <= 0)
			{
				// A receive timeout sets EAGAIN or EWOULDBLOCK and leaves the stream counted as
				// open; an orderly close or another error, such as a reset, counts as closed.
				bClosed = Count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
				return false;
			}
			Received.append(Buffer, static_cast<std::size_t>(Count));
		}
		return true;
	}

	bool FRawStream::Send(std::string_view Text) const
	{
		// MSG_NOSIGNAL makes a write to a closed connection return an error; without it SIGPIPE
		// would end the test process.
		return ::send(Socket, Text.data(), Text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Text.size());
	}

	bool FRawStream::ReadToEnd()
	{
		// The text is one no answer is expected to contain, so the read stops at a close or a
		// timeout, and bClosed tells which.
		ReadUntil(std::string_view("\x01never sent"));
		return bClosed;
	}

	std::uint16_t FRawStream::LocalPort() const
	{
		sockaddr_in Local{};
		socklen_t Length = sizeof(Local);
		return ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Local), &Length) == 0 ? ntohs(Local.sin_port) : 0;
	}

	std::string FHttpAnswer::Header(std::string_view Name) const
	{
		const auto Found = std::find_if(Headers.begin(), Headers.end(), [&](const auto& Header) { return SameName(Header.first, Name); });
		return Found == Headers.end() ? std::string() : Found->second;
	}

	std::size_t FHttpAnswer::HeaderCount(std::string_view Name) const
	{
		return static_cast<std::size_t>(std::count_if(Headers.begin(), Headers.end(), [&](const auto& Header) { return SameName(Header.first, Name); }));
	}

	std::optional<FHttpAnswer> HttpGet(std::uint16_t Port, std::string_view Path, const std::vector<std::pair<std::string, std::string>>& Headers)
	{
		std::string Request = "GET " + std::string(Path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
		for (const auto& [Name, Value] : Headers)
		{
			Request.append(Name).append(": ").append(Value).append("\r\n");
		}
		FRawStream Client(Port, 0, Request + "\r\n");
		if (!Client.Connected() || !Client.ReadToEnd())
		{
			return std::nullopt;
		}
		const std::string& Text = Client.Text();
		const std::size_t HeadEnd = Text.find("\r\n\r\n");
		if (!Text.starts_with("HTTP/1.1 ") || HeadEnd == std::string::npos)
		{
			return std::nullopt;
		}
		FHttpAnswer Answer;
		Answer.Status = std::stoi(Text.substr(9, 3));
		// The last field's line break begins at HeadEnd, so Line then lands on HeadEnd + 2 and the
		// loop ends.
		for (std::size_t Line = Text.find("\r\n") + 2; Line < HeadEnd;)
		{
			const std::size_t End = Text.find("\r\n", Line);
			const std::string Field = Text.substr(Line, End - Line);
			const std::size_t Colon = Field.find(':');
			// Skips the colon and one space. The min covers a field such as "X:", where 1 + 2
			// passes the size of 2 and substr would throw.
			Answer.Headers.emplace_back(Field.substr(0, Colon), Field.substr(std::min(Colon + 2, Field.size())));
			Line = End + 2;
		}
		Answer.Body = Text.substr(HeadEnd + 4);
		return Answer;
	}
}
