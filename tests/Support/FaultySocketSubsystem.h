// A socket subsystem for the faults that loopback cannot produce on demand: a build
// that yields no socket, a send that reports 0 bytes, a granted buffer size other
// than the request. Everything else passes through to real POSIX sockets, and every
// call that the plug-in makes is recorded.
#pragma once

#include "SocketSubsystem.h"
#include "StandIn/SocketSubsystemOverride.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport
{
	struct FSocketFaults
	{
		bool bFailCreate = false;
		std::optional<int32> ReportedBytesSent;
		bool bSendResult = true;
		std::optional<int32> GrantedSendBufferSize;
	};

	struct FSocketCalls
	{
		int Creates = 0;
		int Closes = 0;
		int Destroys = 0;
		int Sends = 0;
		std::vector<std::string> Destinations;
		std::vector<int32> SendBufferRequests;
		std::vector<int32> ReceiveBufferRequests;
	};

	// Shared with the sockets, which may outlive the subsystem (a sender left open at the end of a test).
	struct FFaultyState
	{
		FSocketFaults Faults;
		FSocketCalls Calls;
		int LiveSockets = 0;
	};

	class FFaultySocketSubsystem final : public ISocketSubsystem
	{
	public:
		explicit FFaultySocketSubsystem(FSocketFaults InFaults = {});

		FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolName) override;
		void DestroySocket(FSocket* Socket) override;
		TSharedRef<FInternetAddr> CreateInternetAddr() override;

	private:
		std::shared_ptr<FFaultyState> State;

	public:
		FSocketFaults& Faults;
		FSocketCalls& Calls;
		int& LiveSockets;

	private:
		StandIn::FScopedSocketSubsystem Installed;
	};
}
