// These tests take the module's single sender and its limits: they refuse to run while a game has
// the sender open, and they give back the limits they found and a closed sender.
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "AxisCommand.h"
#include "Common/UdpSocketBuilder.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "UDPSender.h"

namespace
{
	// A stand-in for the platform's controller on 127.0.0.1, built with the engine's own socket API.
	class FLoopbackReceiver
	{
	public:
		FLoopbackReceiver()
			: Socket(FUdpSocketBuilder(TEXT("VelomarSixAxisTestReceiver"))
						 .AsNonBlocking()
						 .BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0))
						 .Build())
		{
		}

		~FLoopbackReceiver()
		{
			if (Socket != nullptr)
			{
				Socket->Close();
				ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM)->DestroySocket(Socket);
			}
		}

		bool IsReady() const { return Socket != nullptr; }
		int32 GetPort() const { return Socket->GetPortNo(); }

		// The next datagram's bytes as text; empty when none arrives within two seconds.
		FString ReceiveText()
		{
			if (!Socket->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(2.0)))
			{
				return FString();
			}
			uint8 Buffer[512] = {};
			int32 BytesRead = 0;
			const TSharedRef<FInternetAddr> Source = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM)->CreateInternetAddr();
			if (!Socket->RecvFrom(Buffer, static_cast<int32>(sizeof(Buffer)) - 1, BytesRead, *Source))
			{
				return FString();
			}
			return FString(reinterpret_cast<const ANSICHAR*>(Buffer));
		}

		bool ReceivesNothing() { return !Socket->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromMilliseconds(100.0)); }

	private:
		FSocket* Socket;
	};

	bool StartTowards(FLoopbackReceiver& Receiver)
	{
		return UUDPSender::StartUDPSender(TEXT("VelomarSixAxisTestSender"), FString(), TEXT("127.0.0.1"), Receiver.GetPort());
	}

	// The module's state for one test: the limits as they were, and the sender closed, afterwards.
	class FModuleStateGuard
	{
	public:
		FModuleStateGuard()
			: PositionLimit(UAxisCommand::GetPositionLimit())
			, RotationLimit(UAxisCommand::GetRotationLimit())
		{
		}

		~FModuleStateGuard()
		{
			UUDPSender::CloseUDPSender();
			UAxisCommand::SetPositionLimit(PositionLimit);
			UAxisCommand::SetRotationLimit(RotationLimit);
		}

	private:
		FVector PositionLimit;
		FVector RotationLimit;
	};

	// A sender that a running game opened is not the tests' to take.
	bool SenderIsFree(FAutomationTestBase& Test)
	{
		return Test.TestFalse(
			TEXT("the module's sender is free (close the game's sender before running these tests)"), UUDPSender::IsSenderOpen());
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVelomarSixAxisWorkedExampleTest, "VelomarSixAxis.Wire.WorkedExample",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FVelomarSixAxisWorkedExampleTest::RunTest(const FString& /*Parameters*/)
{
	if (!SenderIsFree(*this))
	{
		return false;
	}
	const FModuleStateGuard Guard;
	FLoopbackReceiver Receiver;
	if (!TestTrue(TEXT("a loopback receiver could be bound"), Receiver.IsReady()))
	{
		return false;
	}
	TestTrue(TEXT("StartUDPSender towards the loopback receiver"), StartTowards(Receiver));

	UAxisCommand::SetPositionLimit(FVector(100.0, 100.0, 50.0));
	UAxisCommand::SetRotationLimit(FVector(10.0, 10.0, 20.0));
	UAxisCommand::SetSendData(FVector(-25.0, 12.5, 60.0), FVector(3.0, -4.5, 0.01));
	// C strings, so that the comparison is case-sensitive: with FStrings the engine ignores case.
	TestEqual(TEXT("the worked example's motion command"), *Receiver.ReceiveText(), TEXT("x00128y-0256z01024u-0460v00307w00000"));

	UAxisCommand::SetStopData(true);
	TestEqual(TEXT("the brake light on"), *Receiver.ReceiveText(), TEXT("stop"));
	UAxisCommand::SetStopData(false);
	TestEqual(TEXT("the brake light off"), *Receiver.ReceiveText(), TEXT("run"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVelomarSixAxisNoSenderTest, "VelomarSixAxis.Sender.NoSenderSocket",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FVelomarSixAxisNoSenderTest::RunTest(const FString& /*Parameters*/)
{
	if (!SenderIsFree(*this))
	{
		return false;
	}
	const FModuleStateGuard Guard;
	FLoopbackReceiver Receiver;
	if (!TestTrue(TEXT("a loopback receiver could be bound"), Receiver.IsReady()))
	{
		return false;
	}
	TestFalse(TEXT("a text send without a sender fails (\"No sender socket\" on screen)"), UUDPSender::ZarnUDPSender_SendStr(TEXT("run")));
	const uint8 Payload[] = {'r', 'u', 'n'};
	TestFalse(TEXT("a byte send without a sender fails"), UUDPSender::ZarnUDPSender_SendByte(Payload, 3));
	TestTrue(TEXT("nothing reaches the receiver"), Receiver.ReceivesNothing());
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVelomarSixAxisRestartTest, "VelomarSixAxis.Sender.StartCloseStart",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FVelomarSixAxisRestartTest::RunTest(const FString& /*Parameters*/)
{
	if (!SenderIsFree(*this))
	{
		return false;
	}
	const FModuleStateGuard Guard;
	FLoopbackReceiver Receiver;
	if (!TestTrue(TEXT("a loopback receiver could be bound"), Receiver.IsReady()))
	{
		return false;
	}
	TestTrue(TEXT("first start"), StartTowards(Receiver));
	UUDPSender::CloseUDPSender();
	TestFalse(TEXT("a send after close fails"), UUDPSender::ZarnUDPSender_SendStr(TEXT("closed")));
	TestTrue(TEXT("second start"), StartTowards(Receiver));
	TestTrue(TEXT("a send after the second start succeeds"), UUDPSender::ZarnUDPSender_SendStr(TEXT("open again")));
	TestEqual(TEXT("what arrives after the second start"), *Receiver.ReceiveText(), TEXT("open again"));
	return true;
}

#endif
