// The motion guard at the edges a careless or hostile game reaches: bad parameters, parks
// asked quicker than the limits allow, limits changed while moving, and a rig that carries on
// after its parameters change under it.
#include "AxisCommand.h"
#include "GameAxes.h"
#include "Math/UnrealMathUtility.h"
#include "RestingGuard.h"
#include "ScopedLimits.h"
#include "SenderFixture.h"
#include "VelomarMotionGuard.h"
#include "VelomarRigModel.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
	constexpr double Infinity = std::numeric_limits<double>::infinity();

	// move.Z at every Tick from now until the guard is parked (at most a minute).
	std::vector<double> ParkPath(FVelomarMotionGuard& Guard, const double Tick)
	{
		std::vector<double> Path;
		FVector Move;
		FVector Rotate;
		for (int Step = 0; Step < 60.0 / Tick && Guard.GetState() != EVelomarGuardState::Parked; ++Step)
		{
			Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
			Path.push_back(Move.Z);
		}
		return Path;
	}

	struct FPeaks
	{
		double Speed = 0.0;
		double Acceleration = 0.0;
	};

	FPeaks PeaksOf(const std::vector<double>& Path, const double Tick)
	{
		FPeaks Peaks;
		for (std::size_t Index = 1; Index < Path.size(); ++Index)
		{
			Peaks.Speed = std::max(Peaks.Speed, std::abs(Path[Index] - Path[Index - 1]) / Tick);
			if (Index > 1)
			{
				Peaks.Acceleration = std::max(Peaks.Acceleration, std::abs(Path[Index] - 2.0 * Path[Index - 1] + Path[Index - 2]) / (Tick * Tick));
			}
		}
		return Peaks;
	}

	// A guard engaged at once (no ease) and stepped Steps times towards Move, Rotate; its last
	// pose in OutMove, OutRotate.
	void EngageAndHold(FVelomarMotionGuard& Guard, const FVector& Move, const FVector& Rotate, const int Steps, const double Tick,
		FVector& OutMove, FVector& OutRotate)
	{
		Guard.Parameters.EngageSeconds = 0.0;
		Guard.Engage();
		for (int Step = 0; Step < Steps; ++Step)
		{
			Guard.Step(Move, Rotate, Tick, OutMove, OutRotate);
		}
	}
}

// Each bad value on its own: the guard moves exactly as with the default, and says so once.
TEST(MotionGuard, ABadParameterFallsBackToItsDefaultWithOneWarning)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 80.0, 50.0), FVector(10.0, 12.0, 20.0));
	const struct
	{
		const char* Name;
		std::function<void(FVelomarGuardParameters&)> Spoil;
	} Cases[] = {
		{"ParkSeconds = -1", [](FVelomarGuardParameters& P) { P.ParkSeconds = -1.0; }},
		{"ParkSeconds = NaN", [](FVelomarGuardParameters& P) { P.ParkSeconds = NaN; }},
		{"ParkSeconds = 1e9", [](FVelomarGuardParameters& P) { P.ParkSeconds = 1e9; }},
		{"EmergencyParkSeconds = -inf", [](FVelomarGuardParameters& P) { P.EmergencyParkSeconds = -Infinity; }},
		{"EngageSeconds = NaN", [](FVelomarGuardParameters& P) { P.EngageSeconds = NaN; }},
		{"MaxSpeed.Z = 0", [](FVelomarGuardParameters& P) { P.MaxSpeed.Z = 0.0; }},
		{"MaxSpeed.Z = -90", [](FVelomarGuardParameters& P) { P.MaxSpeed.Z = -90.0; }},
		{"MaxSpeed.Z = NaN", [](FVelomarGuardParameters& P) { P.MaxSpeed.Z = NaN; }},
		{"MaxAcceleration.Z = 0", [](FVelomarGuardParameters& P) { P.MaxAcceleration.Z = 0.0; }},
		{"MaxAcceleration.Z = +inf", [](FVelomarGuardParameters& P) { P.MaxAcceleration.Z = Infinity; }},
		{"MaxAngularAcceleration.Y = -inf", [](FVelomarGuardParameters& P) { P.MaxAngularAcceleration.Y = -Infinity; }},
	};
	for (const auto& Case : Cases)
	{
		const TestSupport::FLogCapture Log;
		FVelomarMotionGuard Bad;
		Case.Spoil(Bad.Parameters);
		FVelomarMotionGuard Good;
		std::vector<double> BadPath;
		std::vector<double> GoodPath;
		for (int Step = 0; Step < 600; ++Step)
		{
			if (Step == 0)
			{
				Bad.Engage();
				Good.Engage();
			}
			if (Step == 250)
			{
				Bad.Park();
				Good.Park();
			}
			if (Step == 400)
			{
				Bad.Engage();
				Good.Engage();
			}
			if (Step == 500)
			{
				Bad.EmergencyPark();
				Good.EmergencyPark();
			}
			const FVector Asked(0.0, 0.0, 45.0 * std::sin(Step / 20.0));
			FVector Move;
			FVector Rotate;
			Bad.Step(Asked, FVector(0.0, 8.0, 0.0), 1.0 / 60.0, Move, Rotate);
			BadPath.push_back(Move.Z + Rotate.Y);
			Good.Step(Asked, FVector(0.0, 8.0, 0.0), 1.0 / 60.0, Move, Rotate);
			GoodPath.push_back(Move.Z + Rotate.Y);
		}
		EXPECT_EQ(BadPath, GoodPath) << Case.Name;
		const std::vector<std::string> Lines = Log.Lines(TEXT("LogVelomarSixAxis"));
		ASSERT_EQ(Lines.size(), 1u) << Case.Name;
		EXPECT_NE(Lines[0].find("Motion guard: "), std::string::npos) << Lines[0];
		EXPECT_NE(Lines[0].find("; using "), std::string::npos) << Lines[0];
	}
}

// From the 100 mm limit, at 100 mm/s and 1000 mm/s^2: a quintic ease peaks at 15/8 d/T in
// speed, so no park may take less than 1.875 s; a longer one asked is kept.
TEST(MotionGuard, AParkTakesAtLeastTheTimeTheLimitsNeed)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 100.0), FVector(10.0, 10.0, 20.0));
	const struct
	{
		const char* Name;
		double ParkSeconds;
		bool bEmergency;
		double Seconds;
	} Cases[] = {
		{"an emergency park of 1 s", 3.0, true, 1.01 * 1.875},
		{"a park of 0.2 s", 0.2, false, 1.01 * 1.875},
		{"a park of 0 s", 0.0, false, 1.01 * 1.875},
		{"a park of 3 s", 3.0, false, 3.0},
	};
	for (const auto& Case : Cases)
	{
		FVelomarMotionGuard Guard;
		Guard.Parameters.ParkSeconds = Case.ParkSeconds;
		ASSERT_NO_FATAL_FAILURE(TestSupport::BringToRest(Guard, 100.0)) << Case.Name;
		Case.bEmergency ? Guard.EmergencyPark() : Guard.Park();
		const double Tick = 0.001;
		const std::vector<double> Path = ParkPath(Guard, Tick);
		const FPeaks Peaks = PeaksOf(Path, Tick);
		EXPECT_LE(Peaks.Speed, 100.0 * (1.0 + 1e-9)) << Case.Name;
		EXPECT_LE(Peaks.Acceleration, 1000.0 * (1.0 + 1e-6)) << Case.Name;
		EXPECT_NEAR(static_cast<double>(Path.size()) * Tick, Case.Seconds, 3 * Tick) << Case.Name;
		EXPECT_EQ(Path.back(), 0.0) << Case.Name;
	}
}

// Lowering the acceleration while the axis runs towards its limit at full speed leaves it too
// little to brake with: it still never passes the limit.
TEST(MotionGuard, AParameterLoweredMidMoveNeverCarriesAnAxisBeyondItsLimit)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 100.0), FVector(10.0, 10.0, 20.0));
	FVelomarMotionGuard Guard;
	ASSERT_NO_FATAL_FAILURE(TestSupport::BringToRest(Guard, -100.0));
	FVector Move;
	FVector Rotate;
	double Highest = -100.0;
	for (int Step = 0; Step < 600; ++Step)
	{
		if (Step == 150)
		{
			Guard.Parameters.MaxAcceleration.Z = 50.0;
		}
		Guard.Step(FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 0.0), 1.0 / 60.0, Move, Rotate);
		Highest = std::max(Highest, Move.Z);
	}
	EXPECT_LE(Highest, 100.0);
}

// Waves asking more speed than the guard allows (2 pi f A: 25.1 deg/s against 20, 125.7 mm/s
// against 100): slowed, they would swing past their crest as the guard catches up; with the
// motion's reach given, they never pass it. A reach set below where the platform stands brings
// it back in no harder than the acceleration limit.
TEST(MotionGuard, AMotionItSlowsSwingsNoWiderThanItsReach)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 50.0), FVector(10.0, 10.0, 20.0));
	const struct
	{
		int Axis; // 0..2 move X, Y, Z; 3..5 rotate X, Y, Z
		double Amplitude;
		double Frequency;
		double Acceleration; // the guard's default for the axis
	} Cases[] = {
		{3, 8.0, 0.5, 200.0},
		{2, 20.0, 1.0, 1000.0},
	};
	constexpr double Tick = 1.0 / 60.0;
	const auto Pose = [](int Axis, double Value, FVector& Move, FVector& Rotate) {
		Move = FVector(0.0, 0.0, 0.0);
		Rotate = FVector(0.0, 0.0, 0.0);
		(Axis < 3 ? Move : Rotate)[Axis % 3] = Value;
	};
	for (const auto& Case : Cases)
	{
		FVelomarMotionGuard Guard;
		Guard.Parameters.EngageSeconds = 0.0;
		FVector Reach;
		FVector RotateReach;
		Pose(Case.Axis, Case.Amplitude, Reach, RotateReach);
		Guard.SetReach(Reach, RotateReach);
		Guard.Engage();
		std::vector<double> Path;
		for (int Step = 0; Step < 6.0 / Tick; ++Step)
		{
			FVector Move;
			FVector Rotate;
			Pose(Case.Axis, Case.Amplitude * std::sin(2.0 * std::numbers::pi * Case.Frequency * Step * Tick), Move, Rotate);
			FVector OutMove;
			FVector OutRotate;
			Guard.Step(Move, Rotate, Tick, OutMove, OutRotate);
			Path.push_back((Case.Axis < 3 ? OutMove : OutRotate)[Case.Axis % 3]);
		}
		const auto [Lowest, Highest] = std::minmax_element(Path.begin(), Path.end());
		EXPECT_LE(*Highest, Case.Amplitude) << "axis " << Case.Axis;
		EXPECT_GE(*Lowest, -Case.Amplitude) << "axis " << Case.Axis;
		EXPECT_GT(*Highest, 0.9 * Case.Amplitude) << "axis " << Case.Axis << ": slowed, not stopped";

		// Held at the crest, then a reach of half of it: back within it at the guard's limits.
		Path.clear();
		FVector Move;
		FVector Rotate;
		Pose(Case.Axis, Case.Amplitude, Move, Rotate);
		FVector Out[2];
		for (int Step = 0; Step < 300; ++Step)
		{
			Guard.Step(Move, Rotate, Tick, Out[0], Out[1]);
		}
		Pose(Case.Axis, Case.Amplitude / 2.0, Reach, RotateReach);
		Guard.SetReach(Reach, RotateReach);
		for (int Step = 0; Step < 300; ++Step)
		{
			Guard.Step(Move, Rotate, Tick, Out[0], Out[1]);
			Path.push_back(Out[Case.Axis < 3 ? 0 : 1][Case.Axis % 3]);
		}
		EXPECT_LE(Path.back(), Case.Amplitude / 2.0) << "axis " << Case.Axis;
		EXPECT_LE(PeaksOf(Path, Tick).Acceleration, Case.Acceleration * 1.001) << "axis " << Case.Axis;
	}
}

class MotionGuardLimitChange : public TestSupport::FSenderTest
{
protected:
	// The y field (move.X) of the next datagram.
	int NextY()
	{
		const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive();
		EXPECT_TRUE(Bytes);
		return Bytes ? Velomar::DecodeDatagram(*Bytes).Axes[Velomar::GameInputs[0].WireField] : 0;
	}
};

// Holding 60 mm on move.X under a 100 mm limit (y = 614): a lower or a higher limit keeps y,
// and the guard then moves to the asked pose at its own speed, and on the wire never faster
// than that speed allows over the 100 mm it was engaged with: 100 mm/s over 20 mm would be five
// times as many counts.
TEST_F(MotionGuardLimitChange, ALimitChangedWhileEngagedNeverMakesAFieldJump)
{
	StartTowardsReceiver();
	const struct
	{
		double Limit;
		int Settles; // 60 mm held in the new limit, as far as it reaches
	} Cases[] = {{20.0, 1024}, {200.0, 307}};
	for (const auto& Case : Cases)
	{
		const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 50.0), FVector(10.0, 10.0, 20.0));
		FVelomarMotionGuard Guard;
		FVector Move;
		FVector Rotate;
		EngageAndHold(Guard, FVector(60.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 300, 1.0 / 60.0, Move, Rotate);
		UAxisCommand::SetSendData(Move, Rotate);
		int Last = NextY();
		ASSERT_EQ(Last, 614);
		UAxisCommand::SetPositionLimit(FVector(Case.Limit, 100.0, 50.0));
		for (int Step = 0; Step < 300; ++Step)
		{
			Guard.Step(FVector(60.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 1.0 / 60.0, Move, Rotate);
			UAxisCommand::SetSendData(Move, Rotate);
			const int Y = NextY();
			// 100 mm/s for 1/60 s in 1024ths of the larger of the new limit and the 100 mm engaged
			// with, and a count of rounding.
			EXPECT_LE(std::abs(Y - Last), 100.0 / 60.0 / std::max(Case.Limit, 100.0) * 1024.0 + 1.0)
				<< "limit " << Case.Limit << ", step " << Step;
			Last = Y;
		}
		EXPECT_EQ(Last, Case.Settles) << "limit " << Case.Limit;
	}
}

// A tool that takes over a platform its own commands deflected: the guard starts where the
// encoder put the platform (NaN sent as neutral, anything beyond the limit at the limit) and
// parks from there, never from neutral or from the raw value.
TEST(MotionGuard, HoldAtStartsWhereTheEncoderLeftThePlatform)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 80.0, 50.0), FVector(10.0, 12.0, 20.0));
	const struct
	{
		double Asked;
		double Held;
	} Cases[] = {{30.0, 30.0}, {-80.0, -50.0}, {Infinity, 50.0}, {-Infinity, -50.0}, {NaN, 0.0}};
	constexpr double Tick = 0.02;
	for (const auto& Case : Cases)
	{
		FVelomarMotionGuard Guard;
		Guard.Parameters.ParkSeconds = 1.0;
		Guard.HoldAt(FVector(0.0, 0.0, Case.Asked), FVector(0.0, 0.0, 0.0));
		EXPECT_EQ(Guard.GetState(), EVelomarGuardState::Engaged) << Case.Asked;
		Guard.Park();
		const std::vector<double> Path = ParkPath(Guard, Tick);
		ASSERT_FALSE(Path.empty()) << Case.Asked;
		// 100 mm/s for one 20 ms tick at most, from the held value.
		EXPECT_NEAR(Path.front(), Case.Held, 100.0 * Tick) << Case.Asked;
		EXPECT_EQ(Path.back(), 0.0) << Case.Asked;
		EXPECT_LE(PeaksOf(Path, Tick).Speed, 100.0 * 1.0001) << Case.Asked;
	}
}

// The longest park a guard tells, worked by hand for its defaults at limits of 100, 100, 50 mm
// and 10, 10, 20 deg: braking from 100 mm/s at 1000 mm/s^2 (and from 20 deg/s at 200 deg/s^2)
// takes 0.1 s; the ease from 100 mm at 100 mm/s needs 1.01 * 15/8 * 100 / 100 = 1.89375 s (so
// does 20 deg at 20 deg/s), less than the 3 s asked; the limits' own ease once more, and a step
// of 0.1 s at the end of each: 0.1 + 3 + 1.89375 + 0.2 = 5.19375 s.
// No park takes longer in the time the guard counts, from the far end of every stroke or at
// full speed on every axis, with limits that make either part the longer, in steps short, long
// (a step over 0.1 s counts as 0.1 s) or uneven. Uneven steps leave the limiter behind its
// ease: from rest at the far end, with 100 mm/s^2, an ease of 2.43 s took 4.04 s.
TEST(MotionGuard, NoParkTakesLongerThanTheLongestItTells)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 50.0), FVector(10.0, 10.0, 20.0));
	{
		FVelomarMotionGuard Guard;
		EXPECT_NEAR(Guard.LongestParkSeconds(), 0.1 + 3.0 + 1.89375 + 0.2, 1e-9);
	}
	const struct
	{
		const char* Name;
		std::function<void(FVelomarGuardParameters&)> Set;
	} Parameters[] = {
		{"the defaults", [](FVelomarGuardParameters&) {}},
		{"slow to brake", [](FVelomarGuardParameters& P) {
			 P.MaxAcceleration = FVector(40.0, 40.0, 40.0);
			 P.MaxAngularAcceleration = FVector(8.0, 8.0, 8.0);
		 }},
		{"slow to move, parks asked at once", [](FVelomarGuardParameters& P) {
			 P.MaxSpeed = FVector(15.0, 15.0, 15.0);
			 P.MaxAngularSpeed = FVector(2.0, 2.0, 2.0);
			 P.ParkSeconds = 0.0;
			 P.EmergencyParkSeconds = 0.0;
		 }},
		{"slow to brake, parks asked at once", [](FVelomarGuardParameters& P) {
			 P.MaxAcceleration = FVector(100.0, 100.0, 100.0);
			 P.ParkSeconds = 0.0;
			 P.EmergencyParkSeconds = 0.0;
		 }},
		{"a long park asked", [](FVelomarGuardParameters& P) { P.ParkSeconds = 20.0; }},
	};
	const std::vector<std::vector<double>> Ticks = {{0.001}, {0.02}, {0.1}, {0.25}, {0.1, 0.02}};
	// Where the park starts: resting at the far end of every stroke, or crossing neutral on the
	// way from one end to the other, as fast as the limits let it.
	const struct
	{
		const char* Name;
		double From;
		double To;
	} Starts[] = {{"at the far end", 1.0, 1.0}, {"crossing neutral", -1.0, 1.0}};
	for (const auto& Parameter : Parameters)
	{
		for (const auto& Start : Starts)
		{
			for (const bool bEmergency : {false, true})
			{
				for (const std::vector<double>& Pattern : Ticks)
				{
					FVelomarMotionGuard Guard;
					Parameter.Set(Guard.Parameters);
					Guard.Parameters.EngageSeconds = 0.0;
					Guard.Engage();
					FVector Move;
					FVector Rotate;
					const auto Ask = [&](const double Fraction, const double Seconds) {
						Guard.Step(FVector(100.0 * Fraction, 100.0 * Fraction, 50.0 * Fraction), FVector(10.0 * Fraction, 10.0 * Fraction, 20.0 * Fraction),
							Seconds, Move, Rotate);
					};
					for (int Step = 0; Step < 200000 && Move.Z != 50.0 * Start.From; ++Step)
					{
						Ask(Start.From, 0.01);
					}
					for (int Step = 0; Step < 200000 && Start.From != Start.To && Move.Z < 0.0; ++Step)
					{
						Ask(Start.To, 0.001);
					}
					bEmergency ? Guard.EmergencyPark() : Guard.Park();
					const double Longest = Guard.LongestParkSeconds();
					double Counted = 0.0;
					for (std::size_t Step = 0; Guard.GetState() != EVelomarGuardState::Parked && Counted < 2.0 * Longest; ++Step)
					{
						const double Seconds = Pattern[Step % Pattern.size()];
						Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Seconds, Move, Rotate);
						Counted += std::min(Seconds, FVelomarMotionGuard::MaxStepSeconds);
					}
					EXPECT_LE(Counted, Longest) << Parameter.Name << ", " << Start.Name << (bEmergency ? ", emergency" : "") << ", steps of "
												<< Pattern.front() << " s" << (Pattern.size() > 1 ? " and shorter" : "");
				}
			}
		}
	}
}

// After a gap in sending the controller has held the last pose: from there the guard starts
// from rest, engaged or parking, so its first step is at most what the acceleration allows from
// a standstill: 1000 mm/s^2 for 10 ms is 10 mm/s, 0.1 mm; at 100 mm/s it would have been 1 mm.
TEST(MotionGuard, AfterRestTheNextStepStartsFromAStandstill)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 100.0), FVector(10.0, 10.0, 20.0));
	constexpr double Tick = 0.01;
	for (const bool bParking : {false, true})
	{
		FVelomarMotionGuard Guard;
		Guard.Parameters.EngageSeconds = 0.0;
		Guard.Parameters.ParkSeconds = 0.0;
		Guard.Engage();
		FVector Move;
		FVector Rotate;
		for (int Step = 0; Step < 50; ++Step)
		{
			Guard.Step(FVector(0.0, 0.0, bParking ? 90.0 : -90.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		}
		if (bParking)
		{
			// Braked to a stop, then under way home at the ease's speed.
			Guard.Park();
			for (int Step = 0; Step < 60; ++Step)
			{
				Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
			}
		}
		const double Before = Move.Z;
		Guard.Rest();
		Guard.Step(FVector(0.0, 0.0, bParking ? 0.0 : -90.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		EXPECT_LE(std::abs(Move.Z - Before), 1000.0 * Tick * Tick * 1.0001) << (bParking ? "parking" : "engaged");
		EXPECT_NE(Move.Z, Before) << (bParking ? "parking" : "engaged");
		if (bParking)
		{
			const std::vector<double> Path = ParkPath(Guard, Tick);
			ASSERT_FALSE(Path.empty());
			EXPECT_EQ(Path.back(), 0.0);
		}
	}
}

// Limits at the far ends of what a double holds, one after the other, with an axis moving and
// one at neutral, and the guard's own limits huge: every pose finite and within the limit, the
// moving axis keeping its fraction of the stroke, no field stepping further than the guard's
// speed allows at the limit it was engaged with (a count of rounding aside), and a park that
// ends at neutral within the longest park the guard tells. A park at a limit raised to 1e300 mm
// kept 100 mm/s and would have taken 1e298 s.
TEST(MotionGuard, LimitsFromTinyToHugeNeverMakeANumberThatIsNoneAndAParkEnds)
{
	const struct
	{
		const char* Name;
		double Engaged;
		std::vector<double> Then;
		double Fastest; // MaxSpeed and MaxAcceleration on every axis; 0 for the defaults
	} Cases[] = {
		{"100, tiny, huge, tiny, 100", 100.0, {1e-300, 1e300, 1e-300, 100.0}, 0.0},
		{"100, tiny, huge", 100.0, {1e-300, 1e300}, 0.0},
		{"100, huge", 100.0, {1e300}, 0.0},
		{"tiny, huge", 1e-300, {1e300}, 0.0},
		{"huge, tiny", 1e300, {1e-300}, 0.0},
		{"100, huge, a guard of 1e300 mm/s", 100.0, {1e300}, 1e300},
		{"tiny, huge, a guard of 1e300 mm/s", 1e-300, {1e300}, 1e300},
	};
	constexpr double Tick = 1.0 / 60.0;
	for (const auto& Case : Cases)
	{
		const TestSupport::FScopedLimits Limits(FVector(Case.Engaged, Case.Engaged, 100.0), FVector(10.0, 10.0, 20.0));
		FVelomarMotionGuard Guard;
		if (Case.Fastest > 0.0)
		{
			Guard.Parameters.MaxSpeed = FVector(Case.Fastest, Case.Fastest, Case.Fastest);
			Guard.Parameters.MaxAcceleration = FVector(Case.Fastest, Case.Fastest, Case.Fastest);
		}
		const double Speed = Guard.Parameters.MaxSpeed.X;
		FVector Move;
		FVector Rotate;
		EngageAndHold(Guard, FVector(Case.Engaged / 2.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 240, Tick, Move, Rotate);
		double Limit = Case.Engaged;
		EXPECT_GT(Move.X, 0.0) << Case.Name << ": under way";
		const auto Check = [&](const double Before, const char* const When)
		{
			EXPECT_TRUE(FMath::IsFinite(Move.X) && FMath::IsFinite(Move.Y)) << Case.Name << ", " << When;
			EXPECT_LE(std::abs(Move.X), Limit) << Case.Name << ", " << When;
			EXPECT_EQ(Move.Y, 0.0) << Case.Name << ", " << When << ": neutral stays neutral";
			const double Counts = std::abs(Move.X - Before) / Limit * 1024.0;
			EXPECT_LE(Counts, Speed * Tick / std::min(Limit, Case.Engaged) * 1024.0 * (1.0 + 1e-9) + 1.0) << Case.Name << ", " << When;
		};
		for (const double Next : Case.Then)
		{
			const double Fraction = Move.X / Limit;
			UAxisCommand::SetPositionLimit(FVector(Next, Next, 100.0));
			Limit = Next;
			Guard.Step(FVector(Next / 2.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
			Check(Fraction * Limit, "after the limit changed");
			EXPECT_NEAR(Move.X / Limit, Fraction, 0.02) << Case.Name << " at limit " << Next << ": the fraction kept";
		}
		Guard.Park();
		const double Longest = Guard.LongestParkSeconds();
		double Counted = 0.0;
		for (int Step = 0; Step < 60.0 / Tick && Guard.GetState() != EVelomarGuardState::Parked; ++Step)
		{
			const double Before = Move.X;
			Guard.Step(FVector(Limit, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
			Check(Before, "parking");
			Counted += Tick;
		}
		EXPECT_EQ(Guard.GetState(), EVelomarGuardState::Parked) << Case.Name;
		EXPECT_LE(Counted, Longest) << Case.Name;
		EXPECT_EQ(Move.X, 0.0) << Case.Name;
	}
}

// A delta that is no time at all (negative, NaN, infinite) holds the pose and is counted as a
// rejected input, as a bad pose is.
TEST(MotionGuard, ABadDeltaHoldsThePoseAndIsCounted)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 100.0), FVector(10.0, 10.0, 20.0));
	FVelomarMotionGuard Guard;
	Guard.Parameters.EngageSeconds = 0.0;
	Guard.Engage();
	FVector Move;
	FVector Rotate;
	Guard.Step(FVector(0.0, 0.0, 50.0), FVector(0.0, 0.0, 0.0), 0.01, Move, Rotate);
	int Rejected = 0;
	for (const double Delta : {-0.001, NaN, Infinity, -Infinity})
	{
		const double Before = Move.Z;
		Guard.Step(FVector(0.0, 0.0, 50.0), FVector(0.0, 0.0, 0.0), Delta, Move, Rotate);
		EXPECT_EQ(Move.Z, Before) << Delta;
		EXPECT_EQ(Guard.GetRejectedInputCount(), ++Rejected) << Delta;
	}
}

// Lowering the guard's speed mid-park slows the ease: the guard reports Parked only once every
// axis is at neutral, never where the slower ease had still to go.
TEST(MotionGuard, ASpeedLoweredMidParkIsParkedOnlyAtNeutral)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 100.0), FVector(10.0, 10.0, 20.0));
	FVelomarMotionGuard Guard;
	Guard.Parameters.ParkSeconds = 1.0;
	FVector Move;
	FVector Rotate;
	EngageAndHold(Guard, FVector(80.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 200, 0.01, Move, Rotate);
	Guard.Park();
	for (int Step = 0; Step < 6000 && Guard.GetState() != EVelomarGuardState::Parked; ++Step)
	{
		if (Step == 60)
		{
			Guard.Parameters.MaxSpeed = FVector(10.0, 10.0, 10.0);
		}
		Guard.Step(FVector(80.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 0.01, Move, Rotate);
		if (Guard.GetState() == EVelomarGuardState::Parked)
		{
			EXPECT_EQ(Move.X, 0.0) << "parked at step " << Step;
		}
	}
	EXPECT_EQ(Guard.GetState(), EVelomarGuardState::Parked);
}

// A park ends at neutral without passing it, whatever the frames: uneven frames (41.7, 12.0 and
// 6.9 ms in turn, from each start), fast and slow limits, parks asked quicker than the limits
// allow or slower, from either side and from the far end of a 150 mm stroke. Before the ease
// took neutral as a bound, 266 of these 648 parks passed it, by up to 29 mm.
TEST(MotionGuard, AParkEndsAtNeutralWithoutPassingItWhateverTheFrames)
{
	const TestSupport::FScopedLimits Limits(FVector(150.0, 150.0, 150.0), FVector(10.0, 10.0, 20.0));
	constexpr double Frames[] = {0.0417, 0.012, 0.0069};
	int Parks = 0;
	for (const double Speed : {100.0, 300.0, 1000.0})
		for (const double Acceleration : {1000.0, 3000.0, 10000.0})
			for (const double Seconds : {0.047, 0.0, 0.3, 1.0})
				for (int Start = 0; Start < 3; ++Start)
					for (const double Pose : {40.0, 150.0, -90.0})
						for (const bool bEmergency : {false, true})
						{
							FVelomarMotionGuard Guard;
							Guard.Parameters.MaxSpeed = FVector(Speed, Speed, Speed);
							Guard.Parameters.MaxAcceleration = FVector(Acceleration, Acceleration, Acceleration);
							Guard.Parameters.ParkSeconds = Seconds;
							Guard.Parameters.EmergencyParkSeconds = Seconds;
							Guard.Parameters.EngageSeconds = 0.0;
							Guard.Engage();
							FVector Move;
							FVector Rotate;
							int Frame = Start;
							for (int Step = 0; Step < 40; ++Step)
							{
								Guard.Step(FVector(Pose, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Frames[Frame++ % 3], Move, Rotate);
							}
							bEmergency ? Guard.EmergencyPark() : Guard.Park();
							const double Side = Move.X > 0.0 ? 1.0 : -1.0;
							double Passed = 0.0;
							for (int Step = 0; Step < 3000 && Guard.GetState() != EVelomarGuardState::Parked; ++Step)
							{
								Guard.Step(FVector(Pose, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Frames[Frame++ % 3], Move, Rotate);
								Passed = std::max(Passed, -Side * Move.X);
							}
							EXPECT_EQ(Guard.GetState(), EVelomarGuardState::Parked);
							// One count of a 150 mm limit's rounding at most.
							EXPECT_LE(Passed, 150.0 / 1024.0) << Speed << " mm/s, " << Acceleration << " mm/s^2, " << Seconds << " s from " << Pose;
							++Parks;
						}
	EXPECT_EQ(Parks, 648);
}

// An acceleration lowered while an axis runs at full speed towards its limit, so low that it
// could not stop in time (10 mm/s^2 from 100 mm/s needs 500 mm; 38 mm are left): it falls back
// to its default with a warning, and the axis brakes within its limit with no jump; a park
// asked at once is planned with the default, and the longest park it tells is the default's.
TEST(MotionGuard, AnAccelerationTooLowToStopInTimeFallsBackToItsDefault)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 100.0), FVector(10.0, 10.0, 20.0));
	const struct
	{
		double Lowered;
		bool bPark;
	} Cases[] = {{10.0, false}, {1e-300, false}, {10.0, true}, {1e-300, true}};
	for (const auto& [Lowered, bPark] : Cases)
	{
		const TestSupport::FLogCapture Log;
		FVelomarMotionGuard Guard;
		Guard.Parameters.EngageSeconds = 0.0;
		Guard.Engage();
		FVector Move;
		FVector Rotate;
		constexpr double Tick = 0.01;
		for (int Step = 0; Step < 1000 && Move.X < 62.0; ++Step)
		{
			Guard.Step(FVector(100.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		}
		Guard.Parameters.MaxAcceleration.X = Lowered;
		if (bPark)
		{
			Guard.Park();
			EXPECT_LE(Guard.LongestParkSeconds(), FVelomarMotionGuard().LongestParkSeconds()) << Lowered << (bPark ? ", a park asked at once" : "");
		}
		std::vector<double> Path{Move.X};
		for (int Step = 0; Step < 300; ++Step)
		{
			Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
			Path.push_back(Move.X);
		}
		EXPECT_LE(*std::max_element(Path.begin(), Path.end()), 100.0) << Lowered << (bPark ? ", a park asked at once" : "");
		EXPECT_LE(PeaksOf(Path, Tick).Speed, 100.0 * 1.0001) << Lowered << (bPark ? ", a park asked at once" : "");
		EXPECT_LE(PeaksOf(Path, Tick).Acceleration, 1000.0 * 1.01) << Lowered << (bPark ? ", a park asked at once" : "") << ": braked at the default";
		EXPECT_LT(Path.back(), 62.0) << Lowered << (bPark ? ", a park asked at once" : "") << ": on its way back";
		const std::vector<std::string> Lines = Log.Lines(TEXT("LogVelomarSixAxis"));
		ASSERT_EQ(Lines.size(), 1u) << Lowered << (bPark ? ", a park asked at once" : "");
		EXPECT_NE(Lines[0].find("Motion guard: MaxAcceleration.X of"), std::string::npos) << Lines[0];
		EXPECT_NE(Lines[0].find("cannot stop the axis within its limit from 100.000000 a second; using 1000.000000"), std::string::npos) << Lines[0];
	}
}

// The workspace limit turned on mid-motion, with the platform beyond the rig's legs: it is
// brought within them at the guard's speed, never scaled in at once.
TEST(MotionGuard, AWorkspaceTurnedOnMidMotionEasesThePlatformIntoIt)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 50.0), FVector(10.0, 10.0, 20.0));
	FVelomarRigGeometry Rig;
	Rig.Stroke = 120.0;
	const FVelomarRigModel Model(Rig);
	FVelomarMotionGuard Guard;
	FVector Move;
	FVector Rotate;
	constexpr double Tick = 1.0 / 60.0;
	const FVector AskedMove(0.0, 0.0, 45.0);
	const FVector AskedRotate(0.0, 9.0, 0.0);
	EngageAndHold(Guard, AskedMove, AskedRotate, 300, Tick, Move, Rotate);
	ASSERT_LT(Model.TightestMargin(Move, Rotate), 0.0) << "beyond the legs when the limit comes";
	Guard.LimitToWorkspace(Rig, 0.0);
	std::vector<double> Heave{Move.Z};
	std::vector<double> Pitch{Rotate.Y};
	for (int Step = 0; Step < 300; ++Step)
	{
		Guard.Step(AskedMove, AskedRotate, Tick, Move, Rotate);
		Heave.push_back(Move.Z);
		Pitch.push_back(Rotate.Y);
	}
	EXPECT_LE(PeaksOf(Heave, Tick).Speed, 100.0 * 1.0001);
	EXPECT_LE(PeaksOf(Pitch, Tick).Speed, 20.0 * 1.0001);
	EXPECT_GE(Model.TightestMargin(Move, Rotate), -1e-9) << "within the legs in the end";
}
