/*
 * Backs the fixtures that let a test observe a sender from outside: what it showed, what it logged
 * and which bytes reached a loopback socket. The two captures register a callback that appends to
 * a vector, and the text accessors convert those records to UTF-8 when asked. Receives funnel
 * through one non-blocking read with a poll behind it, so a lost datagram ends as an empty result
 * after a timeout. Constructors that cannot get their socket or directory throw, which stops a
 * test before it runs on a half-built fixture.
 */
#include "TestSupport.h"

#include "StandIn/ProjectDir.h"
#include "StandIn/Utf8.h"

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

// GoogleTest finds this by argument-dependent lookup, so it stays in the global namespace beside
// FString; inside TestSupport a failed comparison would not pick it up.
void PrintTo(const FString& Text, std::ostream* Out)
{
	*Out << '"' << TestSupport::ToUtf8(Text) << '"';
}

namespace TestSupport
{
	FBytes BytesOf(std::string_view Text)
	{
		return FBytes(Text.begin(), Text.end());
	}

	// The bytes 0A and FF give "0A FF": Out is empty for the first byte, which therefore gets no
	// leading blank.
	std::string Hex(const FBytes& Bytes)
	{
		std::string Out;
		for (const uint8 Byte : Bytes)
		{
			// Room for a blank, two digits and the terminator.
			char Pair[4];
			std::snprintf(Pair, sizeof(Pair), Out.empty() ? "%02X" : " %02X", Byte);
			Out += Pair;
		}
		return Out;
	}

	// Count must not be negative: the cast to size_t would turn it into a huge length.
	FString RepeatedText(int32 Count, char Character)
	{
		const std::u16string Text(static_cast<std::size_t>(Count), static_cast<char16_t>(Character));
		return FString(Count, Text.c_str());
	}

	// The callback holds this, so the capture must stay where it was built. Recorded is declared
	// before Engine, so it exists before the first message can arrive and outlives the callback.
	FScreenCapture::FScreenCapture()
		: Engine([this](const FStandInScreenMessage& Message) { Recorded.push_back(Message); })
	{
	}

	std::vector<std::string> FScreenCapture::Texts() const
	{
		std::vector<std::string> Out;
		for (const FStandInScreenMessage& Message : Recorded)
		{
			Out.push_back(ToUtf8(Message.DebugMessage));
		}
		return Out;
	}

	FLogCapture::FLogCapture()
		: Output([this](const StandIn::FLogLine& Line) { Recorded.push_back(Line); })
	{
	}

	std::vector<std::string> FLogCapture::Lines(const TCHAR* Category) const
	{
		std::vector<std::string> Out;
		for (const StandIn::FLogLine& Line : Recorded)
		{
			// A null Category lets all lines through, which is how All() works; the test for null
			// must come first, before FName is built from it.
			if (Category == nullptr || Line.Category == FName(Category))
			{
				Out.push_back(ToUtf8(StandIn::FormatLogLine(Line)));
			}
		}
		return Out;
	}

	sockaddr_in LoopbackAddress(std::uint16_t Port)
	{
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons(Port);
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		return Address;
	}

	FLoopbackReceiver::FLoopbackReceiver(const std::uint16_t Port)
		: Descriptor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
		, BoundPort(0)
	{
		sockaddr_in Address = LoopbackAddress(Port);
		socklen_t Length = sizeof(Address);
		// A constructor that throws gets no destructor call, so a failure closes the descriptor
		// here. On success getsockname overwrites Address with the port really bound, which is how
		// a request for port 0 learns its number.
		if (Descriptor < 0 || ::bind(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0
			|| ::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
		{
			::close(Descriptor);
			throw std::runtime_error("cannot bind a UDP receiver on 127.0.0.1:" + std::to_string(Port));
		}
		BoundPort = ntohs(Address.sin_port);
	}

	FLoopbackReceiver::~FLoopbackReceiver()
	{
		::close(Descriptor);
	}

	bool FLoopbackReceiver::ReceiveUntil(const FBytes& Marker, const std::function<void(const FBytes&)>& Each)
	{
		// An empty optional differs from any Marker, so a timeout enters the body and ends there
		// with false. The wait starts anew for each datagram, and Marker itself is not handed to
		// Each.
		for (std::optional<FBytes> Bytes = Receive(); Bytes != Marker; Bytes = Receive())
		{
			if (!Bytes)
			{
				return false;
			}
			Each(*Bytes);
		}
		return true;
	}

	std::optional<FBytes> FLoopbackReceiver::Receive(const std::chrono::milliseconds Timeout)
	{
		// Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut short.
		FBytes Buffer(65536);
		const std::optional<std::size_t> Read = ReceiveInto(Buffer, Timeout);
		if (!Read)
		{
			return std::nullopt;
		}
		// A datagram of no bytes comes back as an empty vector, distinct from the nullopt of a
		// timeout.
		Buffer.resize(*Read);
		return Buffer;
	}

	std::optional<std::size_t> FLoopbackReceiver::ReceiveInto(const std::span<uint8> Buffer, const std::chrono::milliseconds Timeout)
	{
		// One system call when a datagram is queued, as it mostly is.
		ssize_t Read = ::recv(Descriptor, Buffer.data(), Buffer.size(), MSG_DONTWAIT);
		if (Read < 0)
		{
			pollfd Poll{Descriptor, POLLIN, 0};
			if (::poll(&Poll, 1, static_cast<int>(Timeout.count())) <= 0)
			{
				return std::nullopt;
			}
			// Still non-blocking: should poll report a datagram that the kernel then discards,
			// this returns an error instead of hanging the test.
			Read = ::recv(Descriptor, Buffer.data(), Buffer.size(), MSG_DONTWAIT);
		}
		if (Read < 0)
		{
			return std::nullopt;
		}
		return static_cast<std::size_t>(Read);
	}

	int FLoopbackReceiver::DatagramsItHolds(const std::size_t PayloadBytes)
	{
		// One such datagram queued, weighed as the kernel weighs it against the buffer, then read.
		const int Probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		const sockaddr_in To = LoopbackAddress(static_cast<std::uint16_t>(BoundPort));
		const std::vector<char> Payload(PayloadBytes, 'p');
		// The result is kept so that Probe can be closed before the checks; the datagram stays
		// queued at the receiver.
		const bool bSent = ::sendto(Probe, Payload.data(), Payload.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To))
			== static_cast<ssize_t>(PayloadBytes);
		::close(Probe);
		std::array<std::uint32_t, SK_MEMINFO_VARS> Memory{};
		socklen_t Length = sizeof(Memory);
		pollfd Poll{Descriptor, POLLIN, 0};
		// The order matters: poll waits for the datagram, getsockopt weighs it while it is still
		// queued, and Receive comes last because reading it releases the memory being measured.
		if (!bSent || ::poll(&Poll, 1, static_cast<int>(Patience.count())) <= 0
			|| ::getsockopt(Descriptor, SOL_SOCKET, SO_MEMINFO, Memory.data(), &Length) != 0 || Memory[SK_MEMINFO_RMEM_ALLOC] == 0
			|| !Receive())
		{
			throw std::runtime_error("cannot weigh a datagram in the receive buffer of the UDP receiver on 127.0.0.1");
		}
		// Whole datagrams, rounded down: a buffer of 212992 bytes with 768 charged for each gives
		// 277.
		return static_cast<int>(Memory[SK_MEMINFO_RCVBUF] / Memory[SK_MEMINFO_RMEM_ALLOC]);
	}

	FScopedProjectDir::FScopedProjectDir()
	{
		std::string Template = (std::filesystem::temp_directory_path() / "velomar-project-XXXXXX").string();
		// mkdtemp replaces the X's in place, so Template holds the real path afterwards.
		if (::mkdtemp(Template.data()) == nullptr)
		{
			throw std::runtime_error("cannot create a temporary project directory");
		}
		RootPath = Template;
		std::filesystem::create_directories(RootPath / "Content");
		StandIn::SetProjectDir(StandIn::FromUtf8(RootPath.string()));
	}

	FScopedProjectDir::~FScopedProjectDir()
	{
		// Resets to an empty string, not to an earlier directory, so these objects must not be
		// nested.
		StandIn::SetProjectDir(FString());
		std::error_code Ignored;
		// Gives the owner its rights on the root back, in case a test took them away, since
		// remove_all could not empty the directory without them. The error_code overloads keep a
		// failure from throwing out of the destructor.
		std::filesystem::permissions(RootPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ignored);
		std::filesystem::remove_all(RootPath, Ignored);
	}

	void FScopedProjectDir::WriteContentFile(const std::string& RelativePath, std::string_view Bytes) const
	{
		// Going through u8string makes the name UTF-8 whatever the locale. RelativePath must not
		// start with a slash, or the path operator would drop the root.
		const std::filesystem::path Path = RootPath / "Content" / std::filesystem::path(std::u8string(RelativePath.begin(), RelativePath.end()));
		std::filesystem::create_directories(Path.parent_path());
		// The temporary stream closes at the end of this statement, so the bytes are written out
		// before the method returns.
		std::ofstream(Path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
	}

	int CountOpenDescriptors()
	{
		// The iterator's own descriptor is counted too: with just 0, 1 and 2 open the result is 4.
		// Compare two counts rather than reading one as absolute.
		int Count = 0;
		for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
		{
			++Count;
		}
		return Count;
	}
}
