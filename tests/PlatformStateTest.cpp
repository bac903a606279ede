// The module's one platform, driven as the engine drives a game: each frame the world ticks
// (GuardMotion, then SetSendData), then the core ticker, with real time kept apart from the
// game's delta. Every case is judged on the datagrams a loopback receiver gets.
#include "AxisCommand.h"
#include "Containers/Ticker.h"
#include "GameAxes.h"
#include "Math/UnrealMathUtility.h"
#include "PlatformState.h"
#include "ScopedLimits.h"
#include "SenderFixture.h"
#include "TestClock.h"
#include "VelomarMotion.h"
#include "VelomarSixAxisModule.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
	using FCounts = std::array<int, 6>;
	constexpr double Frame60 = 1.0 / 60.0;
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

	using TestSupport::FTestClock;

	// move.X (wire field y) at 80 of 100 mm: what the game asks for in most cases.
	const FVector Asked80(80.0, 0.0, 0.0);
	const FVector AskedMinus80(-80.0, 0.0, 0.0);
	constexpr int Field80 = 819;
	// Wire field y carries move.X.
	constexpr std::size_t FieldOfMoveX = 1;

	class PlatformTest : public TestSupport::FSenderTest
	{
	public:
		void SetUp() override
		{
			// On from the last test's time: the platform's clock never runs backwards.
			FTestClock::Now += 1000.0;
			FTestClock::Freeze();
			VelomarSixAxis::GetPlatform().SetClock(&FTestClock::Read);
			StartTowardsReceiver();
			Module.StartupModule();
			Guard.Parameters.EngageSeconds = 0.5;
			Guard.Parameters.ParkSeconds = 1.0;
		}
		void TearDown() override
		{
			// Every case ends with the platform home, as a game's end leaves it.
			FTestClock::RunFromHere(10.0);
			Module.ShutdownModule();
			EXPECT_TRUE(VelomarSixAxis::GetPlatform().IsParked());
			VelomarSixAxis::GetPlatform().SetClock(nullptr);
			FSenderTest::TearDown();
		}

		// One frame: RealSeconds pass, the world ticks with the game's delta, then the core ticker.
		void Frame(FVelomarMotionGuard& Stepped, const double RealSeconds, const double GameDelta, const FVector& Move = Asked80)
		{
			FTestClock::Now += RealSeconds;
			FVector SafeMove;
			FVector SafeRotate;
			UVelomarMotion::GuardMotion(Stepped, Move, FVector(0.0, 0.0, 0.0), static_cast<float>(GameDelta), SafeMove, SafeRotate);
			UAxisCommand::SetSendData(SafeMove, SafeRotate);
			FTSTicker::GetCoreTicker().Tick(static_cast<float>(RealSeconds));
			Drain();
		}
		void Frames(const int Count, const double RealSeconds = Frame60, const FVector& Move = Asked80)
		{
			for (int Index = 0; Index < Count; ++Index)
			{
				Frame(Guard, RealSeconds, RealSeconds, Move);
			}
		}
		// Frames of the engine's loop with no world stepping the guard: a pause, an idle editor.
		void Idle(const double Seconds, const double RealSeconds = Frame60)
		{
			for (double Passed = 0.0; Passed < Seconds; Passed += RealSeconds)
			{
				FTestClock::Now += RealSeconds;
				FTSTicker::GetCoreTicker().Tick(static_cast<float>(RealSeconds));
				Drain();
			}
		}

		// Every pose sent since the last call.
		std::vector<FCounts> Sent()
		{
			Drain();
			return std::exchange(Received, {});
		}

		// Whatever End sends, received beside it, so that no park of any length fills the
		// receive buffer: the receiving thread reads until End is over and nothing more comes.
		template <typename FEnd>
		void ReceivedWhile(const FEnd& End)
		{
			std::atomic<bool> bEnded{false};
			std::thread Reader(
				[this, &bEnded]
				{
					for (;;)
					{
						const bool bLast = bEnded.load();
						const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive(std::chrono::milliseconds(20));
						if (Bytes)
						{
							Received.push_back(Velomar::DecodeDatagram(*Bytes).Axes);
						}
						else if (bLast)
						{
							return;
						}
					}
				});
			End();
			bEnded = true;
			Reader.join();
		}

		// The poses sent so far into Received, up to a marker sent after them: loopback delivers
		// within the send, and the buffer never holds more than a frame's.
		void Drain()
		{
			if (!UUDPSender::IsSenderOpen())
			{
				return;
			}
			EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("marker")));
			EXPECT_TRUE(Receiver.ReceiveUntil(TestSupport::BytesOf("marker"),
				[this](const TestSupport::FBytes& Bytes) { Received.push_back(Velomar::DecodeDatagram(Bytes).Axes); }))
				<< "the marker arrives";
		}

		// Engaged and holding Asked80 for two seconds of 60 Hz frames.
		void EngageAt80()
		{
			UVelomarMotion::EngageGuard(Guard);
			Frames(120);
			const std::vector<FCounts> Poses = Sent();
			ASSERT_FALSE(Poses.empty());
			ASSERT_NEAR(Poses.back()[FieldOfMoveX], Field80, 1) << "at 80 mm";
		}

		// The platform brought home by frames of a guard that asks for nothing more.
		void ParkByFrames()
		{
			UVelomarMotion::ParkGuard(Guard);
			for (int Index = 0; Index < 600 && !UVelomarMotion::IsGuardParked(Guard); ++Index)
			{
				Frame(Guard, Frame60, Frame60);
			}
		}

		const TestSupport::FScopedLimits Limits{FVector(100.0, 80.0, 50.0), FVector(10.0, 12.0, 20.0)};
		FVelomarSixAxisModule Module;
		FVelomarMotionGuard Guard;
		std::vector<FCounts> Received;
	};

	// move.X's field never further from neutral than the pose before it, and at neutral at the
	// end unless the park is still under way.
	void ExpectOnlyHomewards(const std::vector<FCounts>& Poses, const std::string& Case, const bool bHome = true)
	{
		for (std::size_t Index = 1; Index < Poses.size(); ++Index)
		{
			ASSERT_LE(std::abs(Poses[Index][FieldOfMoveX]), std::abs(Poses[Index - 1][FieldOfMoveX])) << Case << ", datagram " << Index;
		}
		ASSERT_FALSE(Poses.empty()) << Case;
		if (bHome)
		{
			EXPECT_EQ(Poses.back(), FCounts{}) << Case;
		}
	}
}

// An emergency park holds until EngageGuard: no long frame, pause, watch or stepping of the
// guard (or of a new one) engages the platform again by itself.
TEST_F(PlatformTest, AnEmergencyParkHoldsUntilEngageGuardWhateverTheFramesDo)
{
	const struct
	{
		const char* Name;
		void (*Then)(PlatformTest&);
	} Cases[] = {
		{"a frame of 0.6 s", [](PlatformTest& Test) { Test.Frame(Test.Guard, 0.6, 0.6); }},
		{"0.6 s of idle ticks", [](PlatformTest& Test) { Test.Idle(0.6); }},
		{"a new guard engaged by nobody steps", [](PlatformTest& Test)
			{
				FVelomarMotionGuard Fresh;
				Test.Frame(Fresh, Frame60, Frame60);
			}},
	};
	for (const auto& Case : Cases)
	{
		EngageAt80();
		UVelomarMotion::EmergencyParkGuard(Guard);
		Frame(Guard, Frame60, Frame60);
		Case.Then(*this);
		Frames(300);
		ExpectOnlyHomewards(Sent(), Case.Name);
		EXPECT_FALSE(UVelomarMotion::IsGuardEngaged(Guard)) << Case.Name;
	}
	// And EngageGuard does engage it again.
	EngageAt80();
	ParkByFrames();
}

// After the watch parked a paused game, the game's next frames leave it parked, and an
// emergency park asked with lower speed limits moves at those, not at the watch's.
TEST_F(PlatformTest, AfterAPauseTheCallersParametersHoldAndNothingGoesBack)
{
	EngageAt80();
	Idle(0.6);
	Guard.Parameters.MaxSpeed = FVector(10.0, 10.0, 10.0);
	UVelomarMotion::EmergencyParkGuard(Guard);
	Frame(Guard, Frame60, Frame60);
	Sent();
	Frames(30);
	const std::vector<FCounts> Poses = Sent();
	ExpectOnlyHomewards(Poses, "paused, then an emergency park", false);
	// After braking (at most 0.1 s), 10 mm/s over 100 mm: 1.7 counts a frame, and one of rounding.
	for (std::size_t Index = 7; Index < Poses.size(); ++Index)
	{
		EXPECT_LE(std::abs(Poses[Index][FieldOfMoveX] - Poses[Index - 1][FieldOfMoveX]), 3) << "datagram " << Index;
	}
	Guard.Parameters.MaxSpeed = FVector(100.0, 100.0, 100.0);
	for (int Index = 0; Index < 3000 && !UVelomarMotion::IsGuardParked(Guard); ++Index)
	{
		Frame(Guard, Frame60, Frame60);
	}
}

// A guard that did not engage the platform never drives it: a respawned actor's new guard
// engaged under way carries on from where the platform is, and a second Play In Editor
// session's guard, never engaged, holds it, then brings it home at its own limits.
TEST_F(PlatformTest, ANewGuardNeverSnapsThePlatform)
{
	EngageAt80();
	FVelomarMotionGuard Respawned;
	Respawned.Parameters = Guard.Parameters;
	UVelomarMotion::EngageGuard(Respawned);
	for (int Index = 0; Index < 120; ++Index)
	{
		Frame(Respawned, Frame60, Frame60, FVector(0.0, 0.0, 0.0));
	}
	const std::vector<FCounts> Eased = Sent();
	ASSERT_FALSE(Eased.empty());
	// 100 mm/s over 100 mm: 17.1 counts a frame, and one of rounding.
	EXPECT_LE(std::abs(Eased.front()[FieldOfMoveX] - Field80), 19) << "no snap to the new guard's neutral";
	EXPECT_TRUE(UVelomarMotion::IsGuardEngaged(Respawned));
	EXPECT_FALSE(UVelomarMotion::IsGuardEngaged(Guard)) << "the old guard no longer drives";

	Guard = Respawned;
	Frames(120);
	Sent();
	// The session ends (0.1 s of no frames); the next one's guard has never been engaged.
	Idle(0.1);
	FVelomarMotionGuard NextSession;
	NextSession.Parameters.MaxSpeed = FVector(10.0, 10.0, 10.0);
	for (int Index = 0; Index < 1200 && !UVelomarMotion::IsGuardParked(NextSession); ++Index)
	{
		Frame(NextSession, Frame60, Frame60, FVector(-80.0, 0.0, 0.0));
	}
	const std::vector<FCounts> Poses = Sent();
	ExpectOnlyHomewards(Poses, "a never-engaged guard");
	EXPECT_FALSE(UVelomarMotion::IsGuardEngaged(NextSession));
	for (std::size_t Index = 40; Index < Poses.size(); ++Index)
	{
		EXPECT_LE(std::abs(Poses[Index][FieldOfMoveX] - Poses[Index - 1][FieldOfMoveX]), 3) << "at its own 10 mm/s, datagram " << Index;
	}
}

// A platform moved while parked by a path of its own (SetSendData with no guard): the next
// GuardMotion parks it from there, as the park's ease over ParkSeconds, and the guard reports
// Parked only once it is home, where the limiter took it home in 0.9 s with the guard reporting
// Parked all the way.
TEST_F(PlatformTest, APlatformMovedWhileParkedIsBroughtHomeByAPark)
{
	Guard.Parameters.ParkSeconds = 3.0;
	UAxisCommand::SetSendData(Asked80, FVector(0.0, 0.0, 0.0));
	ASSERT_EQ(Sent().back()[FieldOfMoveX], Field80);
	Frame(Guard, Frame60, Frame60, FVector(0.0, 0.0, 0.0));
	EXPECT_FALSE(UVelomarMotion::IsGuardParked(Guard)) << "parking";
	int Frames = 1;
	for (; Frames < 600 && !UVelomarMotion::IsGuardParked(Guard); ++Frames)
	{
		Frame(Guard, Frame60, Frame60, FVector(0.0, 0.0, 0.0));
	}
	ExpectOnlyHomewards(Sent(), "moved while parked");
	EXPECT_GE(Frames * Frame60, 3.0 - Frame60) << "on the park's ease";
	EXPECT_FALSE(UVelomarMotion::IsGuardEngaged(Guard));
}

// The watch counts real time without motion sent, by any path: a long frame in which the game
// sent is no silence, and half a second without is.
TEST_F(PlatformTest, TheWatchParksAfterHalfASecondWithoutMotionAndNotBefore)
{
	EngageAt80();
	Frames(400);
	Frame(Guard, 0.6, 0.6);
	Frames(60);
	for (const FCounts& Pose : Sent())
	{
		EXPECT_NEAR(Pose[FieldOfMoveX], Field80, 1) << "held at 80 mm through a long frame";
	}
	Idle(VelomarSixAxis::FPlatformState::SilenceSeconds - 2 * Frame60);
	EXPECT_TRUE(Sent().empty()) << "nothing sent while the game may yet step again";
	Idle(4 * Frame60);
	EXPECT_FALSE(Sent().empty()) << "the watch takes over just past half a second";
	Idle(4.0);
	ExpectOnlyHomewards(Sent(), "parked by the watch");
	EXPECT_TRUE(UVelomarMotion::IsGuardParked(Guard));
	// The game steps again: the platform stays parked until it engages again.
	Frames(120);
	for (const FCounts& Pose : Sent())
	{
		EXPECT_EQ(Pose, FCounts{}) << "parked until EngageGuard";
	}
	EngageAt80();
	ParkByFrames();
}

// Speed and acceleration hold per real second whatever the game's delta says; a frame after a
// gap starts from rest where the platform was; a NaN delta moves nothing.
TEST_F(PlatformTest, SpeedAndAccelerationHoldInRealTime)
{
	const struct
	{
		const char* Name;
		double Real;
		double Game;
	} Cases[] = {
		{"time dilation 4", Frame60, 4.0 * Frame60},
		{"a fixed step of 1/30 at 240 Hz", 1.0 / 240.0, 1.0 / 30.0},
		{"a NaN delta", Frame60, NaN},
	};
	// 100 mm/s and 1000 mm/s^2 over 100 mm, in counts.
	constexpr double Speed = 1024.0;
	constexpr double Acceleration = 10240.0;
	for (const auto& Case : Cases)
	{
		UVelomarMotion::EngageGuard(Guard);
		for (int Index = 0; Index < 240; ++Index)
		{
			// A swing the guard must brake for: 80 mm one way, then the other.
			Frame(Guard, Case.Real, Case.Game, (Index / 60) % 2 == 0 ? Asked80 : AskedMinus80);
		}
		const std::vector<FCounts> Poses = Sent();
		int Peak = 0;
		for (std::size_t Index = 1; Index < Poses.size(); ++Index)
		{
			const int Step = Poses[Index][FieldOfMoveX] - Poses[Index - 1][FieldOfMoveX];
			Peak = std::max(Peak, std::abs(Poses[Index][FieldOfMoveX]));
			EXPECT_LE(std::abs(Step), Speed * Case.Real + 1.0) << Case.Name << ", datagram " << Index;
			if (Index > 1)
			{
				const int Before = Poses[Index - 1][FieldOfMoveX] - Poses[Index - 2][FieldOfMoveX];
				EXPECT_LE(std::abs(Step - Before), Acceleration * Case.Real * Case.Real + 2.0) << Case.Name << ", datagram " << Index;
			}
		}
		if (FMath::IsNaN(Case.Game))
		{
			EXPECT_EQ(Peak, 0) << Case.Name;
		}
		else
		{
			EXPECT_GT(Peak, 100) << Case.Name << ": it moved";
		}
		ParkByFrames();
		Sent();
	}
}

// A hitch (a blocking level load) while moving: the controller held the last pose, so the
// platform stood still; it moves on from rest at the acceleration limit, with no stop and go.
TEST_F(PlatformTest, AfterAHitchMotionResumesFromRest)
{
	UVelomarMotion::EngageGuard(Guard);
	Frames(45);
	const std::vector<FCounts> Moving = Sent();
	ASSERT_FALSE(Moving.empty());
	ASSERT_GT(Moving.back()[FieldOfMoveX] - Moving[Moving.size() - 2][FieldOfMoveX], 10) << "under way";
	Frame(Guard, 0.3, 0.3, AskedMinus80);
	Frames(30, Frame60, AskedMinus80);
	std::vector<FCounts> Poses = Sent();
	ASSERT_GT(Poses.size(), 3u);
	EXPECT_EQ(Poses.front(), Moving.back()) << "the frame after the gap is where motion starts again";
	// From rest, each frame's step changes by at most 1000 mm/s^2 for a frame: 0.28 mm, 2.8
	// counts, and two of rounding.
	int Before = 0;
	for (std::size_t Index = 1; Index < Poses.size(); ++Index)
	{
		const int Step = Poses[Index][FieldOfMoveX] - Poses[Index - 1][FieldOfMoveX];
		EXPECT_LE(std::abs(Step - Before), 10240.0 * Frame60 * Frame60 + 2.0) << "datagram " << Index;
		Before = Step;
	}
	ParkByFrames();
}

// Quitting, closing the sender or a sender object constructed anew (Live Coding, hot reload)
// while the platform is deflected: the park is finished, paced in real time, before the socket
// goes, however long the parameters make it.
TEST_F(PlatformTest, EveryEndOfTheSenderParksFirst)
{
	const struct
	{
		const char* Name;
		double ParkSeconds;
		double ClockRate;
		void (*End)(PlatformTest&);
		bool bModuleGone;
	} Cases[] = {
		{"shutdown", 1.0, 1.0, [](PlatformTest& Test) { Test.Module.ShutdownModule(); }, true},
		{"close", 1.0, 1.0, [](PlatformTest&) { UUDPSender::CloseUDPSender(); }, false},
		{"a new sender object", 1.0, 1.0, [](PlatformTest&) { const UUDPSender Constructed; }, false},
		// A 40 s ease at four times real time (a tenth of a second a step at most, so that no
		// step counts as a gap): past any fixed give-up of 30 s.
		{"close after a 40 s park", 40.0, 4.0, [](PlatformTest&) { UUDPSender::CloseUDPSender(); }, false},
	};
	for (const auto& Case : Cases)
	{
		Guard.Parameters.ParkSeconds = Case.ParkSeconds;
		EngageAt80();
		if (Case.ParkSeconds > 1.0)
		{
			UVelomarMotion::ParkGuard(Guard);
			Idle(VelomarSixAxis::FPlatformState::SilenceSeconds + Frame60);
		}
		Sent();
		FTestClock::RunFromHere(Case.ClockRate);
		ReceivedWhile([&] { Case.End(*this); });
		FTestClock::Freeze();
		if (!UUDPSender::IsSenderOpen())
		{
			StartTowardsReceiver();
		}
		const std::vector<FCounts> Parking = Sent();
		EXPECT_GT(Parking.size(), 10u) << Case.Name << ": eased, not one step";
		ASSERT_FALSE(Parking.empty()) << Case.Name;
		EXPECT_EQ(Parking.back(), FCounts{}) << Case.Name;
		EXPECT_TRUE(UVelomarMotion::IsGuardParked(Guard)) << Case.Name;
		if (Case.bModuleGone)
		{
			Module.StartupModule();
		}
	}
}
