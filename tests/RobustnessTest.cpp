// Hostile inputs and long runs, bounded in count and time, on loopback only.
#include "AxisCommand.h"
#include "IPConfigFile.h"
#include "SenderFixture.h"
#include "WireDecoder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <span>

using TestSupport::BytesOf;

namespace
{
	using RobustnessTest = TestSupport::FSenderTest;

	// A loopback port that nobody listens on: bound once, then released.
	int32 UnusedPort()
	{
		const TestSupport::FLoopbackReceiver Probe;
		return Probe.Port();
	}
}

TEST_F(RobustnessTest, ConfigurationFilesOfEveryShape)
{
	std::string Binary;
	for (int Byte = 0; Byte < 256 * 64; ++Byte)
	{
		Binary += static_cast<char>((Byte * 131 + 7) & 0xFF);
	}
	std::string ManyLines;
	for (int Line = 0; Line < 100000; ++Line)
	{
		ManyLines += "RemotePort:" + std::to_string(Line + 1) + "\n";
	}
	const struct
	{
		const char* Why;
		std::string Contents;
		int64 ExpectedPort;
	} Cases[] = {
		{"binary noise", Binary, 0},
		{"one 10 MB line", "RemotePort:" + std::string(std::size_t{10} * 1024 * 1024, '7'), INT64_MAX},
		{"100,000 lines, the last wins", ManyLines, 100000},
		{"NUL bytes between lines", std::string("\0\0\nRemotePort:5\n\0", 17), 5},
		{"a file port far below -2^63", "RemotePort:-99999999999999999999\n", INT64_MIN},
	};
	for (const auto& Case : Cases)
	{
		Project.WriteContentFile("UDP.txt", Case.Contents);
		EXPECT_EQ(VelomarSixAxis::ReadIPConfig(TEXT("UDP.txt")).RemotePort, Case.ExpectedPort) << Case.Why;
	}
}

TEST_F(RobustnessTest, HugeAndOddAddressTexts)
{
	const FString Huge = TestSupport::RepeatedText(100 * 1024, '1');
	EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), Huge, Receiver.Port()));
	EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.\u0661"), Receiver.Port())) << "non-ASCII digits";
}

TEST_F(RobustnessTest, SendStrAtAndBeyondTheLargestUdpPayload)
{
	StartTowardsReceiver();
	const FString Largest = TestSupport::RepeatedText(65507, 'a');
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(Largest));
	const std::optional<TestSupport::FBytes> Arrived = Receiver.Receive();
	ASSERT_TRUE(Arrived);
	EXPECT_EQ(Arrived->size(), 65507u);

	Screen.Clear();
	const FString OneOver = TestSupport::RepeatedText(65508, 'a');
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(OneOver));
	EXPECT_EQ(Screen.Texts(), std::vector<std::string>{"Socket is valid but the receiver received 0 bytes, make sure it is listening properly!"});

	const TCHAR LoneSurrogates[] = {0xD800, u'a', 0xDC00, 0};
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(LoneSurrogates));
	EXPECT_EQ(Receiver.Receive(), BytesOf("?a?"));
}

TEST_F(RobustnessTest, StartCloseCyclesLeakNoDescriptors)
{
	const int Before = TestSupport::CountOpenDescriptors();
	for (int Cycle = 0; Cycle < 10000; ++Cycle)
	{
		ASSERT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), Receiver.Port())) << Cycle;
		UUDPSender::CloseUDPSender();
	}
	for (int Start = 0; Start < 1000; ++Start)
	{
		ASSERT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), Receiver.Port())) << Start;
	}
	UUDPSender::CloseUDPSender();
	EXPECT_EQ(TestSupport::CountOpenDescriptors(), Before);
}

TEST_F(RobustnessTest, NobodyListeningFailsCleanlyAndRecoversWhenAReceiverAppears)
{
	const int32 Port = UnusedPort();
	ASSERT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), Port));
	int Failed = 0;
	for (int Send = 0; Send < 200; ++Send)
	{
		Failed += UUDPSender::ZarnUDPSender_SendStr(TEXT("lost")) ? 0 : 1;
	}
	EXPECT_GT(Failed, 0) << "the port-unreachable answers are reported as failed sends";

	// The late receiver binds the same port; the sender needs no restart.
	TestSupport::FLoopbackReceiver Late(static_cast<uint16>(Port));
	bool bSent = false;
	for (int Attempt = 0; Attempt < 5 && !bSent; ++Attempt)
	{
		bSent = UUDPSender::ZarnUDPSender_SendStr(TEXT("found"));
	}
	EXPECT_TRUE(bSent);
	EXPECT_EQ(Late.Receive(), BytesOf("found"));
}

TEST_F(RobustnessTest, AStalledReceiverDoesNotStallTheSender)
{
	StartTowardsReceiver();
	UAxisCommand::SetPositionLimit(FVector(100, 100, 100));
	UAxisCommand::SetRotationLimit(FVector(100, 100, 100));
	// Nobody reads Receiver: ten times what its buffer holds fills it and the kernel drops the
	// rest, while every call returns at once (the socket never blocks). The sends take
	// milliseconds; only calls that wait could take the minute.
	const int Sends = 10 * Receiver.DatagramsItHolds(Velomar::MotionCommandBytes);
	const auto Start = std::chrono::steady_clock::now();
	for (int Send = 0; Send < Sends; ++Send)
	{
		UAxisCommand::SetSendData(FVector(Send % 100, 0, 0), FVector::ZeroVector);
	}
	EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60)) << Sends << " sends";
	EXPECT_TRUE(Receiver.Receive()) << "what fitted in the receive buffer arrived";
}

TEST_F(RobustnessTest, AMillionCommandsArriveIntactAndInOrder)
{
	StartTowardsReceiver();
	UAxisCommand::SetPositionLimit(FVector(1024, 1024, 1024));
	UAxisCommand::SetRotationLimit(FVector(1024, 1024, 1024));
	// The kernel drops what the receive buffer cannot hold, however slow the reader is for
	// reasons of its own: bursts of half what it holds, each read back before the next, leave
	// it nothing to drop, so that any command missing is the plug-in's.
	const int Burst = Receiver.DatagramsItHolds(Velomar::MotionCommandBytes) / 2;
	ASSERT_GT(Burst, 0) << "the receive buffer holds two commands";
	constexpr int Commands = 1000000;
	uint8 Buffer[64];
	for (int First = 0; First < Commands; First += Burst)
	{
		const int End = std::min(First + Burst, Commands);
		for (int Command = First; Command < End; ++Command)
		{
			const int Thousands = Command / 1000;
			UAxisCommand::SetSendData(FVector(Command % 1000, Thousands, 0), FVector::ZeroVector);
		}
		for (int Command = First; Command < End; ++Command)
		{
			const std::optional<std::size_t> Read = Receiver.ReceiveInto(Buffer);
			ASSERT_TRUE(Read) << "command " << Command << " of " << Commands << " lost";
			const Velomar::FDecodedDatagram Decoded = Velomar::DecodeDatagram(std::span(Buffer, *Read));
			ASSERT_EQ(Decoded.Kind, Velomar::EDatagramKind::Motion) << "command " << Command;
			// The sequence number rides in x (thousands) and y (0..999).
			ASSERT_EQ(Decoded.Axes, (std::array<int, 6>{Command / 1000, Command % 1000, 0, 0, 0, 0}))
				<< "command " << Command << " intact and after its predecessor";
		}
	}
}
