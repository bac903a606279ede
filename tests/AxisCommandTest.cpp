/*
 * Checks the exact text that motion, stop and run commands put on the wire, by sending them to a
 * local receiver and reading the datagrams back in order. Each motion value is the pose component
 * divided by its limit, times 1024, cut to a whole number and held at full scale. Other tests
 * cover which limits are accepted or refused, and what is logged or shown on screen.
 */
#include "AxisCommand.h"
#include "SenderFixture.h"
#include "TestSupport.h"

#include <limits>

using TestSupport::BytesOf;
using TestSupport::FBytes;

namespace
{
	class AxisCommandTest : public TestSupport::FSenderTest
	{
	protected:
		void SetUp() override
		{
			StartTowardsReceiver();
			// Known limits for each test, since the setters are static and a limit set by one test
			// could reach the next.
			UAxisCommand::SetPositionLimit(FVector(100, 100, 100));
			UAxisCommand::SetRotationLimit(FVector(100, 100, 100));
		}

		std::string NextText()
		{
			const std::optional<FBytes> Datagram = Receiver.Receive();
			// A readable marker takes the place of a missing datagram, so the comparison fails
			// with a clear message.
			return Datagram ? std::string(Datagram->begin(), Datagram->end()) : std::string("<nothing arrived>");
		}
	};
}

TEST_F(AxisCommandTest, WorkedExampleArrivesAsOneDatagramOfThe36Bytes)
{
	UAxisCommand::SetPositionLimit(FVector(100, 100, 50));
	UAxisCommand::SetRotationLimit(FVector(10, 10, 20));
	// The wire's x comes from Y and y from X: 12.5 / 100 * 1024 = 128 and -25 / 100 * 1024 = -256.
	// Z at 60 exceeds its limit of 50 and is held at 1024. The rotations swap likewise: -460.8 is
	// cut to -460, 307.2 to 307 and 0.512 to 0.
	UAxisCommand::SetSendData(FVector(-25, 12.5, 60), FVector(3, -4.5, 0.01));

	const std::optional<FBytes> Datagram = Receiver.Receive();
	ASSERT_TRUE(Datagram);
	EXPECT_EQ(TestSupport::Hex(*Datagram),
		"78 30 30 31 32 38 79 2D 30 32 35 36 7A 30 31 30 32 34 75 2D 30 34 36 30 76 30 30 33 30 37 77 30 30 30 30 30");
	EXPECT_TRUE(Screen.Messages().empty()) << "a successful byte send shows nothing";
	EXPECT_TRUE(Log.Lines(TEXT("LogTemp")).empty());
}

TEST_F(AxisCommandTest, StopAndRunAreThe4And3BytesAlone)
{
	UAxisCommand::SetStopData(true);
	UAxisCommand::SetStopData(false);
	EXPECT_EQ(Receiver.Receive(), BytesOf("stop"));
	EXPECT_EQ(Receiver.Receive(), BytesOf("run"));
}

TEST_F(AxisCommandTest, NegativeLimitsActLikeTheirMagnitudes)
{
	UAxisCommand::SetPositionLimit(FVector(-100, -100, -50));
	UAxisCommand::SetRotationLimit(FVector(-10, -10, -20));
	UAxisCommand::SetSendData(FVector(-25, 12.5, 60), FVector(3, -4.5, 0.01));
	EXPECT_EQ(NextText(), "x00128y-0256z01024u-0460v00307w00000");
}

TEST_F(AxisCommandTest, EachCallSendsOneCommandWithTheLimitsInForce)
{
	EXPECT_TRUE(UAxisCommand::SendMotion(FVector(50, 0, 0), FVector::ZeroVector));
	EXPECT_EQ(NextText(), "x00000y00512z00000u00000v00000w00000") << "the native send is SetSendData's";
	UAxisCommand::SetSendData(FVector(50, 0, 0), FVector::ZeroVector);
	// Changes only later commands: 50 of 200 gives 256, while the datagram already sent keeps 512.
	UAxisCommand::SetPositionLimit(FVector(200, 100, 100));
	UAxisCommand::SetSendData(FVector(50, 0, 0), FVector::ZeroVector);
	UAxisCommand::SetSendData(FVector(50, 0, 0), FVector::ZeroVector);
	EXPECT_EQ(NextText(), "x00000y00512z00000u00000v00000w00000");
	EXPECT_EQ(NextText(), "x00000y00256z00000u00000v00000w00000");
	EXPECT_EQ(NextText(), "x00000y00256z00000u00000v00000w00000") << "a repeated command is sent again, not suppressed";
}

TEST_F(AxisCommandTest, AZeroLimitHoldsItsAxisAtNeutralAndANonFiniteOneIsRefused)
{
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Infinity = std::numeric_limits<double>::infinity();
	// Negative zero must count as zero. The X rotation limit drives the wire's v, so v stays 00000
	// below although the pose asks for 5.
	UAxisCommand::SetRotationLimit(FVector(-0.0, 10, 10));
	UAxisCommand::SetSendData(FVector(50, 50, 50), FVector(5, 5, NaN));
	EXPECT_EQ(NextText(), "x00512y00512z00512u00512v00000w00000") << "a zero limit holds its axis, a NaN pose component is neutral";

	// Hides the fixture's Log, so the line count below covers the refused limits only.
	const TestSupport::FLogCapture Log;
	const struct
	{
		FVector Limit;
		const char* Context;
	} Refused[] = {
		{FVector(0, NaN, 50), "NaN"},
		{FVector(Infinity, 100, 50), "+infinity"},
		{FVector(100, 100, -Infinity), "-infinity"},
	};
	for (const auto& Case : Refused)
	{
		// Both setters get the same bad vector, so three cases log six lines, position before
		// rotation in each pair.
		UAxisCommand::SetPositionLimit(Case.Limit);
		UAxisCommand::SetRotationLimit(Case.Limit);
		EXPECT_EQ(UAxisCommand::GetPositionLimit(), FVector(100, 100, 100)) << Case.Context << ": the limit in force stays";
		EXPECT_EQ(UAxisCommand::GetRotationLimit(), FVector(0, 10, 10)) << Case.Context;
		UAxisCommand::SetSendData(FVector(50, 50, 50), FVector(5, 5, 5));
		// Half of each limit in force gives 512, and v stays neutral through the earlier zero
		// limit; a partly applied vector would change these numbers.
		EXPECT_EQ(NextText(), "x00512y00512z00512u00512v00000w00512") << Case.Context << ": the wire does not jump";
	}
	const std::vector<std::string> Lines = Log.Lines(TEXT("LogVelomarSixAxis"));
	ASSERT_EQ(Lines.size(), 6u);
	EXPECT_NE(Lines[0].find("SetPositionLimit: (0.000000, nan, 50.000000) has a component that is not a finite number; the limit stays (100.000000, 100.000000, 100.000000)"),
		std::string::npos)
		<< Lines[0];
	EXPECT_NE(Lines[1].find("SetRotationLimit"), std::string::npos) << Lines[1];
}

// A plain TEST without the fixture, so no sender is started and each of the three calls puts its
// own message on the screen.
TEST(AxisCommandWithoutSender, SendsNothingAndReportsNoSenderSocket)
{
	TestSupport::FScreenCapture Screen;
	UAxisCommand::SetSendData(FVector(1, 2, 3), FVector(4, 5, 6));
	UAxisCommand::SetStopData(true);
	EXPECT_FALSE(UAxisCommand::SendMotion(FVector(1, 2, 3), FVector(4, 5, 6))) << "the native send says it failed";
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{"No sender socket", "No sender socket", "No sender socket"}));
}

// A zero limit sends its axis to neutral in the next datagram: refused while the platform stands
// deflected on that axis, which would jump there, and taken once the axis is home.
TEST_F(AxisCommandTest, AZeroLimitIsRefusedForAnAxisThePlatformStandsDeflectedOn)
{
	const TestSupport::FLogCapture Log;
	UAxisCommand::SetPositionLimit(FVector(100, 100, 100));
	UAxisCommand::SetSendData(FVector(50, 0, 0), FVector::ZeroVector);
	EXPECT_EQ(NextText(), "x00000y00512z00000u00000v00000w00000");
	UAxisCommand::SetPositionLimit(FVector(0, 100, 100));
	EXPECT_EQ(UAxisCommand::GetPositionLimit(), FVector(100, 100, 100)) << "refused while move.X stands at 512";
	const std::vector<std::string> Lines = Log.Lines(TEXT("LogVelomarSixAxis"));
	ASSERT_EQ(Lines.size(), 1u);
	// The message names the pose axis X, whose 512 travels in the wire's y field.
	EXPECT_NE(Lines[0].find("SetPositionLimit: (0.000000, 100.000000, 100.000000) would send X from 512 of 1024 to neutral at once; park "
							"the platform first. The limit stays (100.000000, 100.000000, 100.000000)"),
		std::string::npos)
		<< Lines[0];
	// Brings the axis home first; the very limit refused above is then accepted.
	UAxisCommand::SetSendData(FVector::ZeroVector, FVector::ZeroVector);
	EXPECT_EQ(NextText(), "x00000y00000z00000u00000v00000w00000");
	UAxisCommand::SetPositionLimit(FVector(0, 100, 100));
	EXPECT_EQ(UAxisCommand::GetPositionLimit(), FVector(0, 100, 100)) << "taken at neutral";
}
