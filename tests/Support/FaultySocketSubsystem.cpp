/*
 * Puts a recording layer over the platform's real sockets, so that tests can count calls and force
 * chosen results. The subsystem wraps each real socket it creates, and both sides work on one
 * shared state holding the faults, the call records and the number of live sockets. A fault
 * changed by a test therefore takes effect on the next call, even for a socket that is already
 * open.
 */
#include "FaultySocketSubsystem.h"

#include "Sockets.h"
#include "TestSupport.h"

#include <memory>

namespace TestSupport
{
	namespace
	{
		// Passes every call to a real socket, except where the faults say otherwise.
		class FFaultySocket final : public FSocket
		{
		public:
			// Takes ownership of InInner. Sharing the state keeps the counters valid for a socket
			// that outlives the subsystem object.
			FFaultySocket(FSocket* InInner, std::shared_ptr<FFaultyState> InOwner)
				: FSocket(InInner->GetSocketType(), InInner->GetDescription(), InInner->GetProtocol())
				, Inner(InInner)
				, Owner(std::move(InOwner))
			{
				++Owner->LiveSockets;
			}
			~FFaultySocket() override
			{
				// The inner socket came from the platform subsystem and must go back to it;
				// deleting the wrapper alone would leak it.
				StandIn::PlatformSocketSubsystem().DestroySocket(Inner);
				--Owner->LiveSockets;
			}

			bool Close() override
			{
				++Owner->Calls.Closes;
				return Inner->Close();
			}
			bool Bind(const FInternetAddr& Addr) override { return Inner->Bind(Addr); }
			bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination) override
			{
				++Owner->Calls.Sends;
				Owner->Calls.Destinations.push_back(ToUtf8(Destination.ToString(true)));
				// The destination is recorded before this point, so a faulted send is still
				// visible to the test. Nothing reaches the network in this branch.
				if (Owner->Faults.ReportedBytesSent)
				{
					BytesSent = *Owner->Faults.ReportedBytesSent;
					return Owner->Faults.bSendResult;
				}
				return Inner->SendTo(Data, Count, BytesSent, Destination);
			}
			bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source, ESocketReceiveFlags::Type Flags) override
			{
				return Inner->RecvFrom(Data, BufferSize, BytesRead, Source, Flags);
			}
			bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime) override { return Inner->Wait(Condition, WaitTime); }
			bool SetNonBlocking(bool bIsNonBlocking) override { return Inner->SetNonBlocking(bIsNonBlocking); }
			bool SetBroadcast(bool bAllowBroadcast) override { return Inner->SetBroadcast(bAllowBroadcast); }
			bool SetReuseAddr(bool bAllowReuse) override { return Inner->SetReuseAddr(bAllowReuse); }
			bool SetRecvErr(bool bUseErrorQueue) override { return Inner->SetRecvErr(bUseErrorQueue); }
			bool SetMulticastLoopback(bool bLoopback) override { return Inner->SetMulticastLoopback(bLoopback); }
			bool SetMulticastTtl(uint8 TimeToLive) override { return Inner->SetMulticastTtl(TimeToLive); }
			bool SetSendBufferSize(int32 Size, int32& NewSize) override
			{
				Owner->Calls.SendBufferRequests.push_back(Size);
				const bool bSet = Inner->SetSendBufferSize(Size, NewSize);
				// The real request is still made; only the size reported to the caller changes.
				if (Owner->Faults.GrantedSendBufferSize)
				{
					NewSize = *Owner->Faults.GrantedSendBufferSize;
				}
				return bSet;
			}
			bool SetReceiveBufferSize(int32 Size, int32& NewSize) override
			{
				Owner->Calls.ReceiveBufferRequests.push_back(Size);
				return Inner->SetReceiveBufferSize(Size, NewSize);
			}
			int32 GetPortNo() override { return Inner->GetPortNo(); }

		private:
			FSocket* Inner;
			std::shared_ptr<FFaultyState> Owner;
		};
	}

	// State is built first, because the next three members refer into it. Were they copies, faults
	// set later would not reach the sockets.
	FFaultySocketSubsystem::FFaultySocketSubsystem(FSocketFaults InFaults)
		: State(std::make_shared<FFaultyState>(FFaultyState{InFaults, {}, 0}))
		, Faults(State->Faults)
		, Calls(State->Calls)
		, LiveSockets(State->LiveSockets)
		, Installed(this)
	{
	}

	FSocket* FFaultySocketSubsystem::CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolName)
	{
		// Counted before the fault is looked at, so a failed attempt shows in Creates but not in
		// LiveSockets.
		++Calls.Creates;
		if (Faults.bFailCreate)
		{
			return nullptr;
		}
		FSocket* const Inner = StandIn::PlatformSocketSubsystem().CreateSocket(SocketType, SocketDescription, ProtocolName);
		if (Inner == nullptr)
		{
			return nullptr;
		}
		return new FFaultySocket(Inner, State);
	}

	void FFaultySocketSubsystem::DestroySocket(FSocket* Socket)
	{
		++Calls.Destroys;
		// Runs the wrapper's destructor, which releases the inner socket and lowers LiveSockets.
		delete Socket;
	}

	TSharedRef<FInternetAddr> FFaultySocketSubsystem::CreateInternetAddr()
	{
		return StandIn::PlatformSocketSubsystem().CreateInternetAddr();
	}
}
