/*
 * Pins what the sender's two send calls return, transmit, show on screen and log, for good
 * payloads, empty ones, a missing sender and a socket that reports failure. Most tests start the
 * sender towards the fixture's receiver, make a call, then compare the message and log captures
 * and the datagram with exact expectations. The start clears both captures, so later checks see
 * just what followed it. The texts are compared letter for letter, odd spelling included.
 */
#include "FaultySocketSubsystem.h"
#include "SenderFixture.h"

using TestSupport::BytesOf;
using TestSupport::FBytes;

namespace
{
	const std::string ZeroBytes = "Socket is valid but the receiver received 0 bytes, make sure it is listening properly!";
	// The shape FLogCapture::Lines gives: category, verbosity, text.
	const std::string ZeroBytesLogLine = "LogTemp: Error: " + ZeroBytes;

	using SendTest = TestSupport::FSenderTest;
}

// Covers the three forms of ScreenMsg, since each must end in the same key, duration, colour and
// scale.
TEST_F(SendTest, EveryMessageUsesTheFixedDisplayParameters)
{
	UUDPSender::ScreenMsg(TEXT("one"));
	UUDPSender::ScreenMsg(TEXT("two"), 2.5f);
	UUDPSender::ScreenMsg(TEXT("three"), TEXT("four"));
	ASSERT_EQ(Screen.Messages().size(), 3u);
	for (const FStandInScreenMessage& Message : Screen.Messages())
	{
		const std::string Context = TestSupport::ToUtf8(Message.DebugMessage);
		EXPECT_EQ(Message.Key, -1) << Context;
		EXPECT_EQ(Message.TimeToDisplay, 10.0f) << Context;
		EXPECT_EQ(Message.DisplayColor, FColor(255, 0, 0, 255)) << Context;
		EXPECT_TRUE(Message.bNewerOnTop) << Context;
		EXPECT_EQ(Message.TextScale, FVector2D(1.0, 1.0)) << Context;
	}
	// The number form prints six decimals, so 2.5f reads 2.500000.
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{"one", "two 2.500000", "three four"}));
}

TEST_F(SendTest, ScreenMsgFormsJoinWithOneBlank)
{
	// An empty first part still gets its blank, hence the leading space expected below.
	UUDPSender::ScreenMsg(FString(), TEXT("second"));
	UUDPSender::ScreenMsg(TEXT("port"), 11000.0f);
	UUDPSender::ScreenMsg(TEXT("negative"), -1.0f);
	// Five characters with a NUL in the middle: the text shown ends at the NUL, as "ab".
	UUDPSender::ScreenMsg(FString(5, TEXT("ab\0cd")));
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{" second", "port 11000.000000", "negative -1.000000", "ab"}));
}

TEST_F(SendTest, WithoutSenderBothSendsReportNoSenderSocketAndLogNothing)
{
	const uint8 Payload[] = {'r', 'u', 'n'};
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendByte(Payload, 3));
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("hello")));
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{"No sender socket", "No sender socket"})) << "never started";
	// Starting clears the messages of the first half, so the two expected below come from the
	// calls made after the close.
	StartTowardsReceiver();
	UUDPSender::CloseUDPSender();
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendByte(Payload, 3));
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("hello")));
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{"No sender socket", "No sender socket"})) << "closed";
	EXPECT_TRUE(Log.Lines(TEXT("LogTemp")).empty());
	// A short wait is enough to show absence, because loopback delivers within the send call.
	EXPECT_FALSE(Receiver.Receive(std::chrono::milliseconds(50)));
}

TEST_F(SendTest, SendByteSendsTheBytesUnchangedAndShowsNothing)
{
	StartTowardsReceiver();
	const FBytes Payload = BytesOf("x00128y-0256z01024u-0460v00307w00000");
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendByte(Payload.data(), static_cast<int32>(Payload.size())));
	EXPECT_EQ(Receiver.Receive(), Payload);
	// A successful byte send is silent, unlike SendStr, which confirms on screen.
	EXPECT_TRUE(Screen.Messages().empty());
}

TEST_F(SendTest, AnEmptyPayloadSendsNoDatagramAndReportsZeroBytes)
{
	StartTowardsReceiver();
	const uint8 Payload[] = {'x'};
	// Each case must fail before any data is read: the third pairs a null pointer with a count of
	// 1.
	const struct
	{
		const uint8* Data;
		int32 Count;
		const char* Why;
	} Cases[] = {{Payload, 0, "count 0"}, {Payload, -5, "negative count"}, {nullptr, 1, "null data"}, {nullptr, 0, "null and 0"}};
	for (const auto& Case : Cases)
	{
		Screen.Clear();
		Log.Clear();
		EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendByte(Case.Data, Case.Count)) << Case.Why;
		EXPECT_EQ(Log.Lines(TEXT("LogTemp")), std::vector<std::string>{ZeroBytesLogLine}) << Case.Why;
		EXPECT_EQ(Screen.Texts(), std::vector<std::string>{ZeroBytes}) << Case.Why;
	}
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(FString()));
	// One check covers all five calls above, as a datagram from any of them would still be queued.
	EXPECT_FALSE(Receiver.Receive(std::chrono::milliseconds(50))) << "not even an empty datagram leaves";
}

TEST_F(SendTest, SendStrSendsTheNarrowFormAndConfirmsWithTheCallersText)
{
	StartTowardsReceiver();
	// The wire form replaces each UTF-16 unit outside ASCII with a question mark: the accented
	// letter is one unit and gives one, the emoji is a surrogate pair and gives two. The screen
	// keeps the caller's characters. An embedded NUL ends both forms, so "run\0bad" is sent and
	// shown as "run".
	const struct
	{
		FString Text;
		FBytes Expected;
		std::string Shown;
	} Cases[] = {
		{TEXT("hello"), BytesOf("hello"), "UDP Send Succcess! INFO Sent =  hello"},
		{TEXT("caf\u00e9"), BytesOf("caf?"), "UDP Send Succcess! INFO Sent =  caf\xC3\xA9"},
		{TEXT("a\U0001F600b"), BytesOf("a??b"), "UDP Send Succcess! INFO Sent =  a\xF0\x9F\x98\x80" "b"},
		{FString(7, TEXT("run\0bad")), BytesOf("run"), "UDP Send Succcess! INFO Sent =  run"},
		{TEXT("\x7f"), FBytes{0x7F}, "UDP Send Succcess! INFO Sent =  \x7f"},
	};
	for (const auto& Case : Cases)
	{
		Screen.Clear();
		Log.Clear();
		const FString Original = Case.Text;
		EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(Case.Text)) << Case.Shown;
		// Also empties the queue, so the next case reads its own datagram.
		EXPECT_EQ(Receiver.Receive(), Case.Expected) << Case.Shown;
		EXPECT_EQ(Screen.Texts(), std::vector<std::string>{Case.Shown});
		// Checks all categories, so a warning logged elsewhere would fail here too.
		EXPECT_TRUE(Log.All().empty()) << "a replaced character is no failure: " << Case.Shown;
		EXPECT_TRUE(Case.Text.Equals(Original)) << "the caller's text is unchanged";
	}
}

TEST_F(SendTest, ASocketThatReportsZeroBytesFailsWhateverItsOwnResult)
{
	// Must be in place before the start, so that the sender's socket is created through it. It is
	// destroyed before TearDown closes the sender, which works because the sockets share its
	// state.
	TestSupport::FFaultySocketSubsystem Faulty;
	StartTowardsReceiver();
	// Four rounds: the socket's own true or false, each with 0 and -1 bytes reported. The byte
	// count decides, so true with 0 bytes is still a failure.
	for (const bool bSocketResult : {true, false})
	{
		for (const int32 Reported : {0, -1})
		{
			Faulty.Faults.ReportedBytesSent = Reported;
			Faulty.Faults.bSendResult = bSocketResult;
			Screen.Clear();
			Log.Clear();
			EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("hello"))) << Reported << " " << bSocketResult;
			EXPECT_EQ(Log.Lines(TEXT("LogTemp")), std::vector<std::string>{ZeroBytesLogLine});
			EXPECT_EQ(Screen.Texts(), std::vector<std::string>{ZeroBytes});
		}
	}
	// Ends the faked count. bSendResult is still false from the last round, yet the next send is
	// expected to succeed.
	Faulty.Faults.ReportedBytesSent.reset();
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("again"))) << "a failed send leaves the socket open";
	// This is the first datagram to arrive, so the faulted sends put nothing on the wire.
	EXPECT_EQ(Receiver.Receive(), BytesOf("again"));
}

TEST_F(SendTest, ZeroBytesIsStillShownWhenTheLogFiltersErrorsOut)
{
	StartTowardsReceiver();
	LogTemp.SetVerbosity(ELogVerbosity::Fatal);
	// The result is kept and checked later, so that the verbosity is restored first; LogTemp is
	// global and would stay filtered for the tests that follow.
	const bool bSent = UUDPSender::ZarnUDPSender_SendByte(nullptr, 0);
	LogTemp.SetVerbosity(ELogVerbosity::Log);
	EXPECT_FALSE(bSent);
	EXPECT_TRUE(Log.Lines(TEXT("LogTemp")).empty());
	EXPECT_EQ(Screen.Texts(), std::vector<std::string>{ZeroBytes});
}

TEST_F(SendTest, WithoutAnEngineObjectSendsBehaveAlikeAndShowNothing)
{
	StartTowardsReceiver();
	// The engine object that Screen installed; it is put back before the checks and before Screen
	// is destroyed.
	UEngine* const Engine = GEngine;
	GEngine = nullptr;
	// Three outcomes without an engine: a success, a send of zero bytes and, after the close, no
	// sender.
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("hello")));
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendByte(nullptr, 0));
	UUDPSender::CloseUDPSender();
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("hello")));
	GEngine = Engine;
	// The datagram was queued before the close, so it can still be read.
	EXPECT_EQ(Receiver.Receive(), BytesOf("hello"));
	EXPECT_TRUE(Screen.Messages().empty());
	// One line for three calls: neither the success nor the missing sender logs to LogTemp.
	EXPECT_EQ(Log.Lines(TEXT("LogTemp")), std::vector<std::string>{ZeroBytesLogLine}) << "the log line does not need the engine object";
}

// The flag belongs to an instance while the sends are static, so setting it to false does not hide
// the message. No sender is started, which makes "No sender socket" the expected text.
TEST_F(SendTest, ShowOnScreenDebugMessagesGatesNothing)
{
	UUDPSender Sender;
	Sender.ShowOnScreenDebugMessages = false;
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("hello")));
	EXPECT_EQ(Screen.Texts(), std::vector<std::string>{"No sender socket"});
}
