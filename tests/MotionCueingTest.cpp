// Motion cueing and the motion guard against numbers derived from the filters' own formulas;
// tolerances come from the 500 Hz internal rate (one period is 2 ms).
#include "AxisCommand.h"
#include "RestingGuard.h"
#include "ScopedLimits.h"
#include "SenderFixture.h"
#include "VelomarMotion.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using VelomarMotion::FBiquad;

namespace
{
	constexpr double Rate = FVelomarMotionCue::InternalRate;
	constexpr double Period = 1.0 / Rate;

	struct FExtremum
	{
		double Value = 0.0;
		double Seconds = 0.0;
		double FirstZeroCrossing = -1.0;
	};

	// The unit step response's minimum and first downward zero crossing.
	FExtremum StepMinimum(FBiquad Filter, double Seconds)
	{
		FExtremum Result{1.0, 0.0, -1.0};
		double Previous = 1.0;
		for (int Sample = 0; Sample * Period < Seconds; ++Sample)
		{
			const double Output = Filter.Step(1.0);
			if (Output < Result.Value)
			{
				Result.Value = Output;
				Result.Seconds = Sample * Period;
			}
			if (Result.FirstZeroCrossing < 0.0 && Previous > 0.0 && Output <= 0.0)
			{
				Result.FirstZeroCrossing = Sample * Period;
			}
			Previous = Output;
		}
		return Result;
	}

	// Limits wide enough that they never clip what a test measures; given back afterwards.
	// Limits wide enough that the filters and the guard show alone.
	class FWideLimits : public TestSupport::FScopedLimits
	{
	public:
		FWideLimits()
			: FScopedLimits(FVector(1000.0, 1000.0, 1000.0), FVector(180.0, 180.0, 180.0))
		{
		}
	};

	// A cue that passes the force unscaled and without the soft limit, so the filters show alone.
	FVelomarMotionCue PlainCue(double ReturnFrequency)
	{
		FVelomarMotionCue Cue;
		Cue.Parameters.TranslationScale = 1.0;
		Cue.Parameters.ForceLimit = 0.0;
		Cue.Parameters.ReturnFrequency = ReturnFrequency;
		return Cue;
	}

	const FVector AtRest(0.0, 0.0, VelomarMotion::Gravity);
	const FVector NoSpin(0.0, 0.0, 0.0);
}

TEST(MotionFilters, SecondOrderHighPassStepResponses)
{
	// Critically damped: y = e^(-wt)(1 - wt), zero at 1/w, minimum -e^-2 at 2/w.
	const FExtremum Critical = StepMinimum(FBiquad::HighPass2(2.5, 1.0, Rate), 5.0);
	EXPECT_NEAR(Critical.FirstZeroCrossing, 1.0 / 2.5, 2 * Period);
	EXPECT_NEAR(Critical.Seconds, 2.0 / 2.5, 2 * Period);
	EXPECT_NEAR(Critical.Value, -std::exp(-2.0), 1e-3);
	// Butterworth at 1 Hz: minimum -e^(-pi/2) at 0.354 s.
	const FExtremum Butterworth = StepMinimum(FBiquad::HighPass2(2.0 * std::numbers::pi, std::numbers::sqrt2 / 2.0, Rate), 3.0);
	EXPECT_NEAR(Butterworth.Seconds, 0.354, 2 * Period);
	EXPECT_NEAR(Butterworth.Value, -std::exp(-std::numbers::pi / 2.0), 1e-3);
}

TEST(MotionFilters, DiscreteResponseIsTheAnalogOnTheWarpedAxis)
{
	struct FCase
	{
		const char* Name;
		FBiquad Filter;
		double B2, B1, B0, A2, A1, A0;
	};
	const double W = 2.5;
	const double Z = 0.7;
	const FCase Cases[] = {
		{"high-pass 2", FBiquad::HighPass2(W, Z, Rate), 1, 0, 0, 1, 2 * Z * W, W * W},
		{"low-pass 2", FBiquad::LowPass2(W, Z, Rate), 0, 0, W * W, 1, 2 * Z * W, W * W},
		{"high-pass 1", FBiquad::HighPass1(W, Rate), 0, 1, 0, 0, 1, W},
		{"twice integrated high-pass", FBiquad::HighPass2TwiceIntegrated(W, Z, Rate), 0, 0, 1, 1, 2 * Z * W, W * W},
		{"integrated high-pass", FBiquad::HighPass2Integrated(W, Z, Rate), 0, 1, 0, 1, 2 * Z * W, W * W},
	};
	for (const FCase& Case : Cases)
	{
		for (const double Digital : {0.001, 0.01, 0.1, 0.5, 1.0, 2.0, 3.0})
		{
			const std::complex<double> S(0.0, 2.0 * Rate * std::tan(Digital / 2.0));
			const std::complex<double> Analog = (Case.B2 * S * S + Case.B1 * S + Case.B0) / (Case.A2 * S * S + Case.A1 * S + Case.A0);
			double Real = 0.0;
			double Imaginary = 0.0;
			Case.Filter.Response(Digital, Real, Imaginary);
			EXPECT_NEAR(Real, Analog.real(), 1e-9 * std::max(1.0, std::abs(Analog))) << Case.Name << " at W=" << Digital;
			EXPECT_NEAR(Imaginary, Analog.imag(), 1e-9 * std::max(1.0, std::abs(Analog))) << Case.Name << " at W=" << Digital;
		}
	}
	double Real = 0.0;
	double Imaginary = 0.0;
	FBiquad::HighPass2(W, Z, Rate).Response(std::numbers::pi, Real, Imaginary);
	EXPECT_NEAR(Real, 1.0, 1e-9) << "high-pass Nyquist gain";
	EXPECT_NEAR(FBiquad::HighPass2(W, Z, Rate).DcGain(), 0.0, 1e-12);
	EXPECT_NEAR(FBiquad::HighPass1(W, Rate).DcGain(), 0.0, 1e-12);
	EXPECT_NEAR(FBiquad::LowPass2(W, Z, Rate).DcGain(), 1.0, 1e-9);
}

TEST(MotionCueing, ASustainedAccelerationReturnsToNeutralOnlyWithTheThirdOrder)
{
	const FWideLimits Limits;
	const FVector Surge(1.0, 0.0, VelomarMotion::Gravity);
	for (const double ReturnFrequency : {0.0, 0.5})
	{
		FVelomarMotionCue Cue = PlainCue(ReturnFrequency);
		FVector Move;
		FVector Rotate;
		Cue.Step(AtRest, NoSpin, 0.01, Move, Rotate);
		for (int Tick = 0; Tick < 60 * 60; ++Tick)
		{
			Cue.Step(Surge, NoSpin, 1.0 / 60.0, Move, Rotate);
		}
		// Forward on the vehicle is -move.X; a / wn^2 = 1 / 6.25 m.
		const double Expected = ReturnFrequency == 0.0 ? -160.0 : 0.0;
		EXPECT_NEAR(Move.X, Expected, 0.5) << "return frequency " << ReturnFrequency;
		EXPECT_NEAR(Move.Y, 0.0, 1e-9);
		EXPECT_NEAR(Move.Z, 0.0, 1e-9);
	}
}

TEST(MotionCueing, TiltCoordinationLeansIntoASustainedForceNoFasterThanItsRate)
{
	const FWideLimits Limits;
	struct FCase
	{
		const char* Why;
		FVector Force;
	};
	const FCase Cases[] = {
		{"surge forward", FVector(1.0, 0.0, VelomarMotion::Gravity)},
		{"sway to the right", FVector(0.0, 1.0, VelomarMotion::Gravity)},
		{"braking", FVector(-1.0, 0.0, VelomarMotion::Gravity)},
	};
	for (const FCase& Case : Cases)
	{
		FVelomarMotionCue Cue = PlainCue(0.5);
		FVector Move;
		FVector Rotate;
		Cue.Step(AtRest, NoSpin, 0.01, Move, Rotate);
		FVector Previous = Rotate;
		const double Tick = 1.0 / 60.0;
		for (int Step = 0; Step < 10 * 60; ++Step)
		{
			Cue.Step(Case.Force, NoSpin, Tick, Move, Rotate);
			const double Turned = std::max(std::abs(Rotate.X - Previous.X), std::abs(Rotate.Y - Previous.Y));
			// A tick works off whole internal periods, so one may carry a period more than its own time.
			ASSERT_LE(Turned, Cue.Parameters.TiltRateLimit * (Tick + Period) + 1e-9) << Case.Why << " at tick " << Step;
			Previous = Rotate;
		}
		const double Tilt = std::asin(1.0 / VelomarMotion::Gravity) * 180.0 / std::numbers::pi;
		EXPECT_NEAR(std::hypot(Rotate.X, Rotate.Y), Tilt, 1e-3) << Case.Why << ": asin(1/g) = 5.8527 deg";
		// Gravity in the tilted seat pulls as the vehicle's force pushes: no Euler convention needed.
		const FVector InSeat = FRotator(Rotate.Y, 0.0, Rotate.X).UnrotateVector(FVector(0.0, 0.0, VelomarMotion::Gravity));
		EXPECT_NEAR(InSeat.X, Case.Force.X, 1e-3) << Case.Why;
		EXPECT_NEAR(InSeat.Y, Case.Force.Y, 1e-3) << Case.Why;
	}
}

TEST(MotionCueing, HitchesAndBadNumbersNeverReachTheOutput)
{
	const FWideLimits Limits;
	FVelomarMotionCue Cue = PlainCue(0.5);
	FVector Move;
	FVector Rotate;
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const struct
	{
		const char* Why;
		FVector Force;
		FVector Spin;
		double Seconds;
	} Ticks[] = {
		{"at rest", AtRest, NoSpin, 1.0 / 60.0},
		{"braking", FVector(-3.0, 0.0, VelomarMotion::Gravity), FVector(0.0, 5.0, 0.0), 1.0 / 60.0},
		{"a NaN force", FVector(NaN, 0.0, 0.0), NoSpin, 1.0 / 60.0},
		{"an infinite spin", AtRest, FVector(0.0, 0.0, std::numeric_limits<double>::infinity()), 1.0 / 60.0},
		{"a two-second hitch", FVector(-3.0, 0.0, VelomarMotion::Gravity), FVector(0.0, 5.0, 0.0), 2.0},
		{"a teleport's jump in force", FVector(500.0, 0.0, VelomarMotion::Gravity), NoSpin, 1.0 / 60.0},
		{"a NaN delta time", AtRest, NoSpin, NaN},
	};
	for (const auto& Tick : Ticks)
	{
		Cue.Step(Tick.Force, Tick.Spin, Tick.Seconds, Move, Rotate);
		for (const double Value : {Move.X, Move.Y, Move.Z, Rotate.X, Rotate.Y, Rotate.Z})
		{
			ASSERT_TRUE(std::isfinite(Value)) << Tick.Why;
			EXPECT_LE(std::abs(Value), 200.0) << Tick.Why;
		}
	}
}

TEST(MotionCueing, FromAnActorAtRestOrCruisingNothingMoves)
{
	const FWideLimits Limits;
	FVelomarMotionCue Cue;
	FVector Move;
	FVector Rotate;
	// Cruising at 30 m/s, banked and pitched: no acceleration, no spin.
	for (int Tick = 0; Tick < 600; ++Tick)
	{
		Cue.StepFromActor(FVector(3000.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 1.0 / 60.0, Move, Rotate);
	}
	EXPECT_NEAR(Move.X, 0.0, 1e-6);
	EXPECT_NEAR(Rotate.Y, 0.0, 1e-6);
	// Speeding up forward (the actor's X) pitches the seat nose up, as a surge does.
	for (int Tick = 1; Tick <= 600; ++Tick)
	{
		Cue.StepFromActor(FVector(3000.0 + 100.0 * Tick / 60.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 1.0 / 60.0, Move, Rotate);
	}
	EXPECT_GT(Rotate.Y, 0.0) << "1 m/s^2 forward";
	// Yawing to the right at 20 deg/s about the world's up axis turns rotate.Z to the right first.
	FVelomarMotionCue Turning;
	Turning.StepFromActor(FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 1.0 / 60.0, Move, Rotate);
	Turning.StepFromActor(FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(0.0, 0.0, 20.0), 1.0 / 60.0, Move, Rotate);
	Turning.StepFromActor(FVector(0.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0), FVector(0.0, 0.0, 20.0), 1.0 / 60.0, Move, Rotate);
	EXPECT_GT(Rotate.Z, 0.0);
}

TEST(MotionGuard, AStepArrivesInTheTimeItsLimitsAllowWithoutOvershoot)
{
	const FWideLimits Limits;
	FVelomarMotionGuard Guard;
	Guard.Parameters.EngageSeconds = 0.0;
	Guard.Engage();
	const double Tick = 0.002;
	FVector Move;
	FVector Rotate;
	Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
	ASSERT_EQ(Guard.GetState(), EVelomarGuardState::Engaged);
	double Previous = 0.0;
	double Arrived = -1.0;
	for (int Step = 1; Step <= 1000; ++Step)
	{
		Guard.Step(FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		ASSERT_LE(Move.Z - Previous, 100.0 * Tick + 1e-9) << "step " << Step << " moved faster than 100 mm/s";
		ASSERT_LE(Move.Z, 100.0) << "step " << Step << " overshot";
		Arrived = (Arrived < 0.0 && Move.Z == 100.0) ? Step * Tick : Arrived;
		Previous = Move.Z;
	}
	// d/v + v/a = 100/100 + 100/1000.
	EXPECT_NEAR(Arrived, 1.1, Tick + 1e-9);
}

TEST(MotionGuard, ParkingFollowsTheQuinticProfile)
{
	const FWideLimits Limits;
	FVelomarMotionGuard Guard;
	Guard.Parameters.MaxSpeed = FVector(1000.0, 1000.0, 1000.0);
	Guard.Parameters.MaxAcceleration = FVector(1e6, 1e6, 1e6);
	ASSERT_NO_FATAL_FAILURE(TestSupport::BringToRest(Guard, 100.0));
	FVector Move(0.0, 0.0, 100.0);
	FVector Rotate;
	Guard.Parameters.ParkSeconds = 3.0;
	Guard.Park();
	const double Tick = 0.001;
	std::vector<double> Path{Move.Z};
	while (Guard.GetState() != EVelomarGuardState::Parked)
	{
		Guard.Step(FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		Path.push_back(Move.Z);
	}
	double PeakSpeed = 0.0;
	double PeakAcceleration = 0.0;
	for (std::size_t Index = 2; Index < Path.size(); ++Index)
	{
		PeakSpeed = std::max(PeakSpeed, std::abs(Path[Index] - Path[Index - 1]) / Tick);
		PeakAcceleration = std::max(PeakAcceleration, std::abs(Path[Index] - 2 * Path[Index - 1] + Path[Index - 2]) / (Tick * Tick));
	}
	// 15/8 d/T and 10/sqrt(3) d/T^2.
	EXPECT_NEAR(PeakSpeed, 62.5, 0.05);
	EXPECT_NEAR(PeakAcceleration, 64.15, 0.1);
	EXPECT_NEAR(static_cast<double>(Path.size() - 1) * Tick, 3.0, 3 * Tick);
	EXPECT_EQ(Move.Z, 0.0);
}

// Engaging again halfway through a park, at the profile's peak speed: the speed changes by
// no more than the guard's acceleration allows in any step, the hand-over included.
TEST(MotionGuard, EngagingDuringAParkCarriesOnFromTheParksSpeed)
{
	const FWideLimits Limits;
	FVelomarMotionGuard Guard;
	ASSERT_NO_FATAL_FAILURE(TestSupport::BringToRest(Guard, 100.0));
	FVector Move(0.0, 0.0, 100.0);
	FVector Rotate;
	Guard.Parameters.ParkSeconds = 3.0;
	Guard.Parameters.EngageSeconds = 3.0;
	Guard.Park();
	const double Tick = 0.001;
	const double MostChange = Guard.Parameters.MaxAcceleration.Z * Tick;
	std::vector<double> Path{Move.Z};
	for (int Step = 0; Step < 3000; ++Step)
	{
		if (Step == 1500)
		{
			Guard.Engage();
		}
		Guard.Step(FVector(0.0, 0.0, 100.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		Path.push_back(Move.Z);
	}
	for (std::size_t Index = 2; Index < Path.size(); ++Index)
	{
		const double SpeedChange = (Path[Index] - 2 * Path[Index - 1] + Path[Index - 2]) / Tick;
		// A little slack at the hand-over: a step's distance gives the mean speed over that step,
		// the limiter starts from the profile's speed at its end.
		ASSERT_LE(std::abs(SpeedChange), MostChange * 1.001) << "step " << Index << (Index == 1501 ? ", the first after engaging" : "");
	}
}

// A target that moves, and turns back towards the guard faster than it can follow: the guard
// still keeps to its speed and its acceleration on every step.
// A park asked for at full speed: the guard brakes to a stop within its acceleration, then
// parks on the quintic, taking longer than asked where its speed limit needs it.
TEST(MotionGuard, ParkingFromFullSpeedBrakesFirst)
{
	const FWideLimits Limits;
	FVelomarMotionGuard Guard;
	ASSERT_NO_FATAL_FAILURE(TestSupport::BringToRest(Guard, 0.0));
	const double Tick = 0.001;
	FVector Move;
	FVector Rotate;
	std::vector<double> Path{0.0};
	for (int Step = 0; Step < 2000; ++Step)
	{
		Guard.Step(FVector(0.0, 0.0, 900.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		Path.push_back(Move.Z);
	}
	ASSERT_NEAR((Path.back() - Path[Path.size() - 2]) / Tick, Guard.Parameters.MaxSpeed.Z, 1e-6) << "at full speed";
	Guard.Parameters.ParkSeconds = 3.0;
	Guard.Park();
	int Steps = 0;
	for (; Guard.GetState() != EVelomarGuardState::Parked && Steps < 5000; ++Steps)
	{
		Guard.Step(FVector(0.0, 0.0, 900.0), FVector(0.0, 0.0, 0.0), Tick, Move, Rotate);
		Path.push_back(Move.Z);
	}
	const double MostChange = Guard.Parameters.MaxAcceleration.Z * Tick;
	for (std::size_t Index = 2; Index < Path.size(); ++Index)
	{
		const double SpeedChange = (Path[Index] - 2 * Path[Index - 1] + Path[Index - 2]) / Tick;
		ASSERT_LE(std::abs(SpeedChange), MostChange * (1.0 + 1e-9)) << "step " << Index;
	}
	double PeakSpeed = 0.0;
	for (std::size_t Index = 2001; Index < Path.size(); ++Index)
	{
		PeakSpeed = std::max(PeakSpeed, std::abs(Path[Index] - Path[Index - 1]) / Tick);
	}
	EXPECT_LE(PeakSpeed, Guard.Parameters.MaxSpeed.Z * (1.0 + 1e-9));
	// Braking from 100 mm/s at 1000 mm/s^2 takes 0.1 s and 5 mm; the quintic from there peaks
	// at 15/8 d/T, so at 100 mm/s it takes 1.875 d / 100 s (3 s asked is too quick), a
	// hundredth more to spare.
	const double Stopped = *std::max_element(Path.begin(), Path.end());
	EXPECT_NEAR(Stopped, Path[2000] + 5.0, 0.2);
	EXPECT_NEAR(Steps * Tick, 0.1 + 1.01 * 1.875 * Stopped / 100.0, 3 * Tick);
	EXPECT_EQ(Move.Z, 0.0);
}

TEST(MotionGuard, AMovingTargetNeverTakesTheGuardBeyondItsSpeedOrAcceleration)
{
	const FWideLimits Limits;
	const struct
	{
		double Hz;
		double Amplitude;
		double Tick;
	} Cases[] = {
		{0.5, 50.0, 1.0 / 60.0},
		{1.0, 50.0, 1.0 / 60.0},
		{2.0, 50.0, 1.0 / 60.0},
		{5.0, 50.0, 1.0 / 60.0},
		{5.0, 50.0, 0.002},
		{0.2, 100.0, 1.0 / 30.0},
	};
	for (const auto& Case : Cases)
	{
		FVelomarMotionGuard Guard;
		Guard.Parameters.EngageSeconds = 0.0;
		Guard.Engage();
		const double Speed = Guard.Parameters.MaxSpeed.Z;
		const double Acceleration = Guard.Parameters.MaxAcceleration.Z;
		FVector Move;
		FVector Rotate;
		std::vector<double> Path{0.0, 0.0};
		for (int Step = 1; Step * Case.Tick < 10.0; ++Step)
		{
			const double Asked = Case.Amplitude * std::sin(2.0 * std::numbers::pi * Case.Hz * Step * Case.Tick);
			Guard.Step(FVector(0.0, 0.0, Asked), FVector(0.0, 0.0, 0.0), Case.Tick, Move, Rotate);
			Path.push_back(Move.Z);
		}
		for (std::size_t Index = 2; Index < Path.size(); ++Index)
		{
			const double StepSpeed = (Path[Index] - Path[Index - 1]) / Case.Tick;
			const double SpeedChange = StepSpeed - (Path[Index - 1] - Path[Index - 2]) / Case.Tick;
			ASSERT_LE(std::abs(StepSpeed), Speed * (1.0 + 1e-9)) << Case.Hz << " Hz, tick " << Case.Tick << ", step " << Index;
			ASSERT_LE(std::abs(SpeedChange), Acceleration * Case.Tick * (1.0 + 1e-9)) << Case.Hz << " Hz, tick " << Case.Tick << ", step " << Index;
		}
	}
}

// A rotation is the platform's angle, not a heading: it goes straight to what is asked, even
// across 180 degrees, as a platform cannot turn round.
TEST(MotionGuard, StartsParkedEngagesSmoothlyAndTurnsStraightToTheAskedAngle)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 100.0), FVector(20.0, 20.0, 300.0));
	FVelomarMotionGuard Guard;
	FVector Move;
	FVector Rotate;
	Guard.Step(FVector(50.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 0.01, Move, Rotate);
	EXPECT_EQ(Guard.GetState(), EVelomarGuardState::Parked);
	EXPECT_EQ(Move.X, 0.0) << "parked: neutral whatever is asked";
	Guard.Parameters.MaxAngularSpeed = FVector(1000.0, 1000.0, 1000.0);
	Guard.Parameters.MaxAngularAcceleration = FVector(1e5, 1e5, 1e5);
	Guard.Engage();
	for (int Step = 0; Step < 400; ++Step)
	{
		Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 179.0), 0.01, Move, Rotate);
	}
	ASSERT_EQ(Guard.GetState(), EVelomarGuardState::Engaged);
	ASSERT_NEAR(Rotate.Z, 179.0, 1e-9);
	for (const double Asked : {-179.0, 270.0})
	{
		double Previous = Rotate.Z;
		for (int Step = 0; Step < 200; ++Step)
		{
			Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, Asked), 0.01, Move, Rotate);
			EXPECT_GE((Rotate.Z - Previous) * (Asked - Previous), -1e-9) << "never turns away from " << Asked;
			Previous = Rotate.Z;
		}
		EXPECT_NEAR(Rotate.Z, Asked, 1e-9);
	}
}

class MotionGuardWire : public TestSupport::FSenderTest
{
};

// A bad number in any of the six inputs, at any moment: the guard holds, and the datagrams
// that reach the controller change by no more than the guard's speed allows per tick.
TEST_F(MotionGuardWire, ABadNumberInAnyInputNeverJumpsOnTheWire)
{
	StartTowardsReceiver();
	const FWideLimits Wide;
	UAxisCommand::SetPositionLimit(FVector(100.0, 100.0, 100.0));
	UAxisCommand::SetRotationLimit(FVector(20.0, 20.0, 20.0));
	const double Bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
	for (int Input = 0; Input < 6; ++Input)
	{
		for (const double Value : Bad)
		{
			FVelomarMotionGuard Guard;
			Guard.Parameters.EngageSeconds = 0.5;
			Guard.Engage();
			const double Tick = 1.0 / 60.0;
			std::array<int, 6> Last{};
			for (int Step = 0; Step < 120; ++Step)
			{
				double Asked[6];
				for (int Axis = 0; Axis < 6; ++Axis)
				{
					Asked[Axis] = (Axis < 3 ? 40.0 : 8.0) * std::sin(0.05 * Step + Axis);
				}
				Asked[Input] = (Step >= 60 && Step < 70) ? Value : Asked[Input];
				FVector Move;
				FVector Rotate;
				Guard.Step(FVector(Asked[0], Asked[1], Asked[2]), FVector(Asked[3], Asked[4], Asked[5]), Tick, Move, Rotate);
				UAxisCommand::SetSendData(Move, Rotate);
				const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive();
				ASSERT_TRUE(Bytes);
				const Velomar::FDecodedDatagram Decoded = Velomar::DecodeDatagram(*Bytes);
				ASSERT_EQ(Decoded.Kind, Velomar::EDatagramKind::Motion);
				for (std::size_t Field = 0; Field < 6; ++Field)
				{
					// Field x, y, z carry move (100 mm full scale), u, v, w rotate (20 deg): one tick at
					// the guard's speed is at most 100 mm/s or 20 deg/s times 1/60 s, plus a count of rounding.
					const double Allowed = (Field < 3 ? 100.0 / 100.0 : 20.0 / 20.0) * 1024.0 * Tick + 1.0;
					EXPECT_LE(std::abs(Decoded.Axes[Field] - Last[Field]), Allowed)
						<< "input " << Input << " = " << Value << ", step " << Step << ", field " << Velomar::AxisLetters[Field];
				}
				Last = Decoded.Axes;
			}
			EXPECT_EQ(Guard.GetRejectedInputCount(), 10) << "input " << Input;
		}
	}
}

TEST(MotionCueing, AParameterThatWouldBeUnstableFallsBackToItsDefault)
{
	const FWideLimits Limits;
	const TestSupport::FLogCapture Log;
	FVelomarMotionCue Bad;
	Bad.Parameters.TranslationFrequency = -2.5;
	Bad.Parameters.RotationDamping = std::numeric_limits<double>::quiet_NaN();
	FVelomarMotionCue Default;
	FVector BadMove;
	FVector BadRotate;
	FVector Move;
	FVector Rotate;
	for (int Tick = 0; Tick < 600; ++Tick)
	{
		const FVector Force(-2.0 * std::sin(Tick / 60.0), 1.0, VelomarMotion::Gravity);
		Bad.Step(Force, FVector(0.0, 10.0, 0.0), 1.0 / 60.0, BadMove, BadRotate);
		Default.Step(Force, FVector(0.0, 10.0, 0.0), 1.0 / 60.0, Move, Rotate);
	}
	EXPECT_EQ(BadMove, Move) << "the bad values replaced by the defaults";
	EXPECT_EQ(BadRotate, Rotate);
	EXPECT_EQ(Log.Lines(TEXT("LogVelomarSixAxis")).size(), 2u);
}

namespace
{
	struct FCueSample
	{
		double Time;
		double Surge; // move.X, mm
		double Tilt;  // rotate.Y, degrees: no rates in, so the tilt alone
	};

	// A smooth drive: surge force swinging +-2 m/s^2 at 0.4 Hz, cued at the given ticks.
	std::vector<FCueSample> CueAlong(const std::vector<double>& Ticks)
	{
		FVelomarMotionCue Cue;
		std::vector<FCueSample> Samples;
		double Time = 0.0;
		FVector Move;
		FVector Rotate;
		// Every run starts from rest at time 0.
		Cue.Step(AtRest, NoSpin, 0.0, Move, Rotate);
		for (const double Tick : Ticks)
		{
			Time += Tick;
			const FVector Force(2.0 * std::sin(2.0 * std::numbers::pi * 0.4 * Time), 0.0, VelomarMotion::Gravity);
			Cue.Step(Force, NoSpin, Tick, Move, Rotate);
			Samples.push_back({Time, Move.X, Rotate.Y});
		}
		return Samples;
	}

	std::vector<double> Steady(const double Hz, const double Seconds)
	{
		return std::vector<double>(static_cast<std::size_t>(Seconds * Hz), 1.0 / Hz);
	}

	// The largest acceleration from one tick's speed to the next, mm/s^2, after the first second.
	double PeakAcceleration(const std::vector<FCueSample>& Samples)
	{
		double Peak = 0.0;
		for (std::size_t Index = 2; Index < Samples.size(); ++Index)
		{
			const FCueSample& A = Samples[Index - 2];
			const FCueSample& B = Samples[Index - 1];
			const FCueSample& C = Samples[Index];
			if (A.Time < 1.0)
			{
				continue;
			}
			const double Speed1 = (B.Surge - A.Surge) / (B.Time - A.Time);
			const double Speed2 = (C.Surge - B.Surge) / (C.Time - B.Time);
			Peak = std::max(Peak, std::abs(Speed2 - Speed1) / ((C.Time - A.Time) / 2.0));
		}
		return Peak;
	}

	// The reference's surge at Time, between its samples.
	double SurgeAt(const std::vector<FCueSample>& Reference, const double Time)
	{
		const auto After = std::lower_bound(
			Reference.begin(), Reference.end(), Time, [](const FCueSample& Sample, const double At) { return Sample.Time < At; });
		if (After == Reference.begin() || After == Reference.end())
		{
			return After == Reference.end() ? Reference.back().Surge : After->Surge;
		}
		const FCueSample& Before = *(After - 1);
		return Before.Surge + (After->Surge - Before.Surge) * (Time - Before.Time) / (After->Time - Before.Time);
	}
}

// The same drive at any frame rate gives the same motion: no staircase at rates that do not
// divide the filters' 500 Hz, no tilt faster than its limit, and the pose of a 500 Hz run.
TEST(MotionCueing, TheSameAtEveryFrameRate)
{
	const FWideLimits Limits;
	const std::vector<FCueSample> Reference = CueAlong(Steady(500.0, 10.0));
	const double ReferencePeak = PeakAcceleration(Reference);
	ASSERT_GT(ReferencePeak, 10.0);
	std::vector<std::pair<std::string, std::vector<double>>> Runs;
	for (const double Hz : {30.0, 60.0, 90.0, 120.0, 144.0, 165.0, 240.0})
	{
		Runs.emplace_back(std::to_string(static_cast<int>(Hz)) + " Hz", Steady(Hz, 10.0));
	}
	std::mt19937 Random(7);
	std::uniform_real_distribution<double> Frame(0.008, 0.040);
	std::vector<double> Jittery;
	for (double Time = 0.0; Time < 10.0;)
	{
		Jittery.push_back(Frame(Random));
		Time += Jittery.back();
	}
	Runs.emplace_back("jittery 8-40 ms frames", Jittery);
	const double TiltRate = FVelomarCueingParameters().TiltRateLimit;
	for (const auto& [Name, Ticks] : Runs)
	{
		const std::vector<FCueSample> Samples = CueAlong(Ticks);
		EXPECT_LE(PeakAcceleration(Samples), 1.5 * ReferencePeak) << Name << "; the 500 Hz reference peaks at " << ReferencePeak;
		double WorstOff = 0.0;
		double FastestTilt = 0.0;
		for (std::size_t Index = 1; Index < Samples.size(); ++Index)
		{
			WorstOff = std::max(WorstOff, std::abs(Samples[Index].Surge - SurgeAt(Reference, Samples[Index].Time)));
			FastestTilt = std::max(FastestTilt,
				std::abs(Samples[Index].Tilt - Samples[Index - 1].Tilt) / (Samples[Index].Time - Samples[Index - 1].Time));
		}
		EXPECT_LE(WorstOff, 1.0) << Name << ": mm off the 500 Hz reference";
		EXPECT_LE(FastestTilt, TiltRate * (1.0 + 1e-6)) << Name << ": deg/s of tilt";
	}
}

// A hitch, a bad delta time or new parameters mid-drive: the output carries on from where it
// was, no jump back to neutral.
TEST(MotionCueing, NothingSnapsTheOutputBackToNeutral)
{
	const FWideLimits Limits;
	const struct
	{
		const char* Name;
		std::function<void(FVelomarMotionCue&, double&)> Upset;
	} Cases[] = {
		{"a 0.5 s hitch", [](FVelomarMotionCue&, double& Tick) { Tick = 0.5; }},
		{"a 2 s hitch", [](FVelomarMotionCue&, double& Tick) { Tick = 2.0; }},
		{"a delta time of -1 ms", [](FVelomarMotionCue&, double& Tick) { Tick = -0.001; }},
		{"a NaN delta time", [](FVelomarMotionCue&, double& Tick) { Tick = std::numeric_limits<double>::quiet_NaN(); }},
		{"a switch to the aggressive preset", [](FVelomarMotionCue& Cue, double&) { Cue.Parameters = UVelomarMotion::AggressiveCueing(); }},
		{"a switch to the gentle preset", [](FVelomarMotionCue& Cue, double&) { Cue.Parameters = UVelomarMotion::GentleCueing(); }},
	};
	for (const auto& Case : Cases)
	{
		FVelomarMotionCue Cue;
		FVector Move;
		FVector Rotate;
		Cue.Step(AtRest, NoSpin, 1.0 / 60.0, Move, Rotate);
		for (int Step = 0; Step < 30; ++Step)
		{
			Cue.Step(FVector(4.0, 0.0, VelomarMotion::Gravity), NoSpin, 1.0 / 60.0, Move, Rotate);
		}
		ASSERT_LT(Move.X, -50.0) << Case.Name << ": half a second into a surge";
		FVector Before = Move;
		FVector BeforeRotate = Rotate;
		for (int Step = 0; Step < 120; ++Step)
		{
			double Tick = 1.0 / 60.0;
			if (Step == 0)
			{
				Case.Upset(Cue, Tick);
			}
			Cue.Step(FVector(4.0, 0.0, VelomarMotion::Gravity), NoSpin, Tick, Move, Rotate);
			// The surge itself moves about 2.5 mm a tick here; a snap to neutral was 60 mm.
			EXPECT_LE(std::abs(Move.X - Before.X), 4.0) << Case.Name << ", tick " << Step;
			EXPECT_LE(std::abs(Rotate.Y - BeforeRotate.Y), 0.1) << Case.Name << ", tick " << Step;
			Before = Move;
			BeforeRotate = Rotate;
		}
	}
}

// The vehicle's own motion decides a teleport: one row of nonsense force or spin barely
// moves the platform, however the scaling and the soft limit would have hidden the jump.
TEST(MotionCueing, ATeleportIsToldByTheRawMotion)
{
	const FWideLimits Limits;
	const struct
	{
		const char* Name;
		FVector Force;
		FVector Spin;
	} Rows[] = {
		{"a force of 1e30", FVector(1e30, 0.0, VelomarMotion::Gravity), NoSpin},
		{"a force jump of 35 m/s^2", FVector(35.0, 0.0, VelomarMotion::Gravity), NoSpin},
		{"a yaw rate of 1e30 deg/s", AtRest, FVector(0.0, 0.0, 1e30)},
		{"a yaw rate jump of 400 deg/s", AtRest, FVector(0.0, 0.0, 400.0)},
	};
	for (const auto& Row : Rows)
	{
		FVelomarMotionCue Cue;
		FVector Move;
		FVector Rotate;
		double Largest = 0.0;
		for (int Step = 0; Step < 240; ++Step)
		{
			const bool bRow = Step == 120;
			Cue.Step(bRow ? Row.Force : AtRest, bRow ? Row.Spin : NoSpin, 1.0 / 60.0, Move, Rotate);
			Largest = std::max({Largest, std::abs(Move.X), std::abs(Rotate.Y), std::abs(Rotate.Z)});
		}
		EXPECT_LE(Largest, 1.0) << Row.Name;
	}
}

// Every preset, after 8 s of a force the tilt shows at or near its rotation limit: held at
// asin(f/g) of the scaled, soft-limited force, or at the limit, the way the pin's senses say
// (braking lowers the front, a surge raises it, a force to the right lowers the left side).
// Once the force is gone the tilt comes back at once: within 0.5 s it has made at least half
// of the A t^2 / 2 its acceleration limit A allows from a standstill, where a force kept in
// the tilt's low-pass beyond what the limit shows held the seat at the limit for 0.4 s and more.
TEST(MotionCueing, TheTiltComesBackWithinHalfASecondOfARelease)
{
	const struct
	{
		const char* Name;
		FVelomarCueingParameters Parameters;
	} Presets[] = {{"gentle", UVelomarMotion::GentleCueing()}, {"moderate", UVelomarMotion::ModerateCueing()},
		{"aggressive", UVelomarMotion::AggressiveCueing()}};
	const struct
	{
		const char* Why;
		FVector Force;
		int Axis; // 0 rotate.X, 1 rotate.Y
		double Sense;
	} Forces[] = {
		{"braking at 6 m/s^2", FVector(-6.0, 0.0, VelomarMotion::Gravity), 1, -1.0},
		{"braking at 9 m/s^2", FVector(-9.0, 0.0, VelomarMotion::Gravity), 1, -1.0},
		{"a surge of 6 m/s^2", FVector(6.0, 0.0, VelomarMotion::Gravity), 1, 1.0},
		{"6 m/s^2 to the right", FVector(0.0, 6.0, VelomarMotion::Gravity), 0, -1.0},
	};
	// Unequal on X and Y too: each tilt keeps to its own axis's limit, pitch to Y's, roll to X's.
	const FVector RotationLimits[] = {FVector(10.0, 10.0, 20.0), FVector(5.0, 5.0, 20.0), FVector(5.0, 15.0, 20.0), FVector(15.0, 5.0, 20.0)};
	constexpr double Tick = 1.0 / 60.0;
	for (const FVector& RotationLimit : RotationLimits)
	{
		const TestSupport::FScopedLimits Limits(FVector(100.0, 100.0, 50.0), RotationLimit);
		for (const auto& Preset : Presets)
		{
			for (const auto& Case : Forces)
			{
				const std::string Context = std::string(Preset.Name) + ", " + Case.Why + ", limits " + std::to_string(static_cast<int>(RotationLimit.X)) + " and "
					+ std::to_string(static_cast<int>(RotationLimit.Y));
				const FVelomarCueingParameters& P = Preset.Parameters;
				const double Pushed = Case.Axis == 1 ? Case.Force.X : Case.Force.Y;
				const double Scaled = P.ForceLimit * std::tanh(P.TranslationScale * std::abs(Pushed) / P.ForceLimit);
				const double Limit = Case.Axis == 0 ? RotationLimit.X : RotationLimit.Y;
				const double Expected = Case.Sense * std::min(std::asin(Scaled / VelomarMotion::Gravity) * 180.0 / std::numbers::pi, Limit);
				FVelomarMotionCue Cue;
				Cue.Parameters = P;
				FVector Move;
				FVector Rotate;
				for (int Step = 0; Step < 8 * 60; ++Step)
				{
					Cue.Step(Case.Force, NoSpin, Tick, Move, Rotate);
				}
				const double Held = Case.Axis == 0 ? Rotate.X : Rotate.Y;
				ASSERT_NEAR(Held, Expected, 1e-3) << Context;
				EXPECT_NEAR(Case.Axis == 0 ? Rotate.Y : Rotate.X, 0.0, 1e-9) << Context << ": the other tilt";
				for (int Step = 0; Step < 30; ++Step)
				{
					Cue.Step(AtRest, NoSpin, Tick, Move, Rotate);
				}
				const double Back = std::abs(Held) - std::abs(Case.Axis == 0 ? Rotate.X : Rotate.Y);
				EXPECT_GE(Back, 0.5 * P.TiltAccelerationLimit * 0.5 * 0.5 / 2.0) << Context << ": degrees back 0.5 s after the release";
			}
		}
	}
}

// Banked 20 degrees right and pitched 10 degrees up, rising at 2 m/s^2: the vehicle's own axes
// see gravity and the climb as worked out here from the rotation by hand.
TEST(MotionCueing, FromAnActorAtAnAttitudeTheForceIsTakenInTheVehiclesAxes)
{
	const FWideLimits Limits;
	const double Pitch = 10.0 * std::numbers::pi / 180.0;
	const double Roll = 20.0 * std::numbers::pi / 180.0;
	const double Up = VelomarMotion::Gravity + 2.0;
	// The world's up along the forward axis (cos P, 0, sin P) is sin P; along the right axis,
	// which a right bank tips down, -sin R cos P; along the vehicle's up, cos R cos P.
	const FVector InVehicle(Up * std::sin(Pitch), -Up * std::sin(Roll) * std::cos(Pitch), Up * std::cos(Roll) * std::cos(Pitch));
	FVelomarMotionCue FromActor;
	FVelomarMotionCue ByHand;
	FVector ActorMove;
	FVector ActorRotate;
	FVector HandMove;
	FVector HandRotate;
	const FRotator Attitude(10.0, 30.0, 20.0);
	for (int Step = 0; Step <= 300; ++Step)
	{
		// cm/s, rising faster by 2 m/s^2.
		const FVector Velocity(0.0, 0.0, 200.0 * Step / 60.0);
		FromActor.StepFromActor(Velocity, Attitude, FVector(0.0, 0.0, 0.0), 1.0 / 60.0, ActorMove, ActorRotate);
		// The actor's first tick has no acceleration yet: gravity alone.
		const double Share = Step == 0 ? VelomarMotion::Gravity / Up : 1.0;
		const FVector Force(InVehicle.X * Share, InVehicle.Y * Share, InVehicle.Z * Share);
		ByHand.Step(Force, NoSpin, 1.0 / 60.0, HandMove, HandRotate);
		ASSERT_NEAR(ActorMove.X, HandMove.X, 1e-6) << "tick " << Step;
		ASSERT_NEAR(ActorMove.Y, HandMove.Y, 1e-6) << "tick " << Step;
		ASSERT_NEAR(ActorMove.Z, HandMove.Z, 1e-6) << "tick " << Step;
		ASSERT_NEAR(ActorRotate.X, HandRotate.X, 1e-6) << "tick " << Step;
		ASSERT_NEAR(ActorRotate.Y, HandRotate.Y, 1e-6) << "tick " << Step;
	}
	// The sustained part leans the seat: nose up for the forward share, left side up for the
	// share along the right axis (towards the low side).
	EXPECT_GT(ActorRotate.Y, 0.0);
	EXPECT_GT(ActorRotate.X, 0.0);
}
