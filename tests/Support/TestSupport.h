// Fixtures shared by the host suites: capture of on-screen messages and log lines,
// a loopback receiver, a temporary project directory.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Engine.h"
#include "StandIn/ScopedEngine.h"
#include "StandIn/LogOutput.h"
#include "StandIn/Utf8.h"

#include <netinet/in.h>

#include <functional>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

void PrintTo(const FString& Text, std::ostream* Out);

namespace TestSupport
{
	using FBytes = std::vector<uint8>;

	using StandIn::ToUtf8;
	FBytes BytesOf(std::string_view Text);
	std::string Hex(const FBytes& Bytes);
	// Count copies of an ASCII character.
	FString RepeatedText(int32 Count, char Character);
	// 127.0.0.1 at Port (0: any free port, for a bind), the only address the tests send to.
	sockaddr_in LoopbackAddress(std::uint16_t Port = 0);

	// Installs a GEngine that records every on-screen message, for as long as it lives.
	class FScreenCapture
	{
	public:
		FScreenCapture();

		const std::vector<FStandInScreenMessage>& Messages() const { return Recorded; }
		std::vector<std::string> Texts() const;
		void Clear() { Recorded.clear(); }

	private:
		std::vector<FStandInScreenMessage> Recorded;
		StandIn::FScopedEngine Engine;
	};

	// Records every log line, for as long as it lives.
	class FLogCapture
	{
	public:
		FLogCapture();

		// "Category: Verbosity: Text" for each line of Category.
		std::vector<std::string> Lines(const TCHAR* Category) const;
		// Every line, of every category.
		std::vector<std::string> All() const { return Lines(nullptr); }
		void Clear() { Recorded.clear(); }

	private:
		std::vector<StandIn::FLogLine> Recorded;
		StandIn::FScopedLogOutput Output;
	};

	// A UDP socket on 127.0.0.1 and a port (0: an ephemeral one), read with POSIX calls.
	class FLoopbackReceiver
	{
	public:
		explicit FLoopbackReceiver(std::uint16_t Port = 0);
		~FLoopbackReceiver();
		FLoopbackReceiver(const FLoopbackReceiver&) = delete;
		FLoopbackReceiver& operator=(const FLoopbackReceiver&) = delete;

		// How long a datagram that must come is waited for: far longer than loopback takes, which
		// delivers it within the sender's call.
		static constexpr std::chrono::milliseconds Patience{2000};

		int32 Port() const { return BoundPort; }
		// The next datagram, or nothing when none arrives in time.
		std::optional<FBytes> Receive(std::chrono::milliseconds Timeout = Patience);
		// Each datagram to Each up to Marker, which the caller sent after them: false when one
		// does not come in time.
		bool ReceiveUntil(const FBytes& Marker, const std::function<void(const FBytes&)>& Each);
		// The same into Buffer, without an allocation: the datagram's length, or nothing.
		std::optional<std::size_t> ReceiveInto(std::span<uint8> Buffer, std::chrono::milliseconds Timeout = Patience);
		// How many datagrams of PayloadBytes the receive buffer holds before the kernel drops,
		// by what it counts for one (its bookkeeping included); call it while none is queued.
		int DatagramsItHolds(std::size_t PayloadBytes);

	private:
		int Descriptor;
		int32 BoundPort;
	};

	// A fresh project directory with a Content folder, removed afterwards.
	class FScopedProjectDir
	{
	public:
		FScopedProjectDir();
		~FScopedProjectDir();
		FScopedProjectDir(const FScopedProjectDir&) = delete;
		FScopedProjectDir& operator=(const FScopedProjectDir&) = delete;

		const std::filesystem::path& Root() const { return RootPath; }
		// Writes Content/RelativePath with exactly these bytes.
		void WriteContentFile(const std::string& RelativePath, std::string_view Bytes) const;

	private:
		std::filesystem::path RootPath;
	};

	int CountOpenDescriptors();
}
