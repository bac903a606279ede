// The motion guard's promises, over random sequences of ticks, calls, parameters and limit
// changes, checked on the guard's poses and on the datagrams a loopback receiver gets: every
// pose finite and within the limits, each axis moving at most its speed and changing speed at
// most its acceleration per tick, no field of the command jumping, even when a limit changes,
// and the platform at neutral after a park.
#include "AxisCommand.h"
#include "GameAxes.h"
#include "Math/UnrealMathUtility.h"
#include "SenderFixture.h"
#include "VelomarMotionGuard.h"
#include "VelomarRigModel.h"
#include "WireDecoder.h"

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
	constexpr double Infinity = std::numeric_limits<double>::infinity();

	enum class EEvent
	{
		Tick,
		Engage,
		Park,
		EmergencyPark,
		PositionLimit,
		RotationLimit,
	};

	struct FEvent
	{
		EEvent Kind = EEvent::Tick;
		double DeltaSeconds = 0.0;
		std::array<double, 6> Asked{};
		std::array<double, 3> Limit{};
	};

	// How RapidCheck prints a failing sequence.
	void showValue(const FEvent& Event, std::ostream& Out)
	{
		constexpr const char* Names[] = {"Tick", "Engage", "Park", "EmergencyPark", "PositionLimit", "RotationLimit"};
		Out << Names[static_cast<int>(Event.Kind)];
		if (Event.Kind == EEvent::Tick)
		{
			Out << " " << Event.DeltaSeconds << " s, asked";
			for (const double Value : Event.Asked)
			{
				Out << " " << Value;
			}
		}
		else if (Event.Kind == EEvent::PositionLimit || Event.Kind == EEvent::RotationLimit)
		{
			Out << " " << Event.Limit[0] << ", " << Event.Limit[1] << ", " << Event.Limit[2];
		}
	}

	// Mostly good values, and each kind of bad one a careless or hostile game could pass.
	rc::Gen<double> AnyNumber(const double Typical)
	{
		return rc::gen::weightedOneOf<double>({
			{12, rc::gen::map(rc::gen::inRange(-1500, 1501), [Typical](const int Per) { return Typical * Per / 1000.0; })},
			{1, rc::gen::element(NaN, Infinity, -Infinity, 1e300, -1e300, 0.0, -0.0)},
		});
	}

	rc::Gen<double> AnyDeltaSeconds()
	{
		return rc::gen::weightedOneOf<double>({
			{20, rc::gen::map(rc::gen::inRange(100, 50001), [](const int Micro) { return Micro * 1e-6; })},
			{1, rc::gen::element(0.0, -0.001, NaN, Infinity, 0.5, 2.0)},
		});
	}

	rc::Gen<double> AnyParameter(const double Default)
	{
		return rc::gen::weightedOneOf<double>({
			{6, rc::gen::map(rc::gen::inRange(50, 5001), [Default](const int Per) { return Default * Per / 1000.0; })},
			{1, rc::gen::element(Default, 0.0, -Default, NaN, Infinity, -Infinity, 1e300)},
		});
	}

	rc::Gen<FEvent> AnyEvent()
	{
		return rc::gen::exec(
			[]
			{
				FEvent Event;
				Event.Kind = *rc::gen::weightedElement<EEvent>({{40, EEvent::Tick}, {1, EEvent::Engage}, {1, EEvent::Park},
					{1, EEvent::EmergencyPark}, {1, EEvent::PositionLimit}, {1, EEvent::RotationLimit}});
				Event.DeltaSeconds = *AnyDeltaSeconds();
				for (int Axis = 0; Axis < 6; ++Axis)
				{
					Event.Asked[Axis] = *AnyNumber(Axis < 3 ? 100.0 : 15.0);
				}
				// Limits from a tenth to ten times the usual, or one that is no number (refused);
				// never zero, which holds an axis at neutral whatever was sent before.
				const double Typical = Event.Kind == EEvent::PositionLimit ? 100.0 : 15.0;
				for (double& Component : Event.Limit)
				{
					Component = *rc::gen::weightedOneOf<double>({
						{10, rc::gen::map(rc::gen::inRange(100, 10001), [Typical](const int Per) { return Typical * Per / 1000.0; })},
						{1, rc::gen::element(NaN, Infinity, -Typical)},
					});
				}
				return Event;
			});
	}

	// What the guard promises to use for a speed or an acceleration: the value when it is a
	// number above zero, its default otherwise.
	double InForce(const double Value, const double Default)
	{
		return (FMath::IsFinite(Value) && Value > 0.0) ? Value : Default;
	}

	struct FAxisLimits
	{
		std::array<double, 6> Speed{};
		std::array<double, 6> Acceleration{};
	};

	FAxisLimits LimitsInForce(const FVelomarGuardParameters& Asked)
	{
		const FVelomarGuardParameters Defaults;
		FAxisLimits Limits;
		for (int Axis = 0; Axis < 3; ++Axis)
		{
			Limits.Speed[Axis] = InForce(Asked.MaxSpeed[Axis], Defaults.MaxSpeed[Axis]);
			Limits.Speed[Axis + 3] = InForce(Asked.MaxAngularSpeed[Axis], Defaults.MaxAngularSpeed[Axis]);
			Limits.Acceleration[Axis] = InForce(Asked.MaxAcceleration[Axis], Defaults.MaxAcceleration[Axis]);
			Limits.Acceleration[Axis + 3] = InForce(Asked.MaxAngularAcceleration[Axis], Defaults.MaxAngularAcceleration[Axis]);
		}
		return Limits;
	}

	std::array<double, 6> LimitsOnTheWire()
	{
		const FVector Position = UAxisCommand::GetPositionLimit();
		const FVector Rotation = UAxisCommand::GetRotationLimit();
		return {Position.X, Position.Y, Position.Z, Rotation.X, Rotation.Y, Rotation.Z};
	}

	// A rig as builders make them: joints in three pairs on each circle, each joint off its
	// place by up to 12 degrees, so that no two rigs share a symmetry.
	rc::Gen<FVelomarRigGeometry> AnyRig()
	{
		return rc::gen::exec(
			[]
			{
				FVelomarRigGeometry Rig;
				Rig.BaseRadius = *rc::gen::inRange(300, 900);
				Rig.PlatformRadius = *rc::gen::inRange(200, static_cast<int>(Rig.BaseRadius));
				Rig.BaseAngles.Empty();
				Rig.PlatformAngles.Empty();
				for (int Leg = 0; Leg < 6; ++Leg)
				{
					const int PairIndex = Leg / 2;
					const double Pair = 120.0 * PairIndex;
					const double Side = (Leg % 2 == 0) ? -1.0 : 1.0;
					Rig.BaseAngles.Add(Pair + Side * 15.0 + *rc::gen::inRange(-12, 13));
					Rig.PlatformAngles.Add(Pair + 60.0 * Side + *rc::gen::inRange(-12, 13));
				}
				Rig.NeutralHeight = *rc::gen::inRange(300, 1000);
				Rig.Stroke = *rc::gen::inRange(60, 400);
				return Rig;
			});
	}

	class MotionGuardProperty : public TestSupport::FSenderTest
	{
	protected:
		void SetUp() override
		{
			StartTowardsReceiver();
			UAxisCommand::SetPositionLimit(FVector(100.0, 80.0, 50.0));
			UAxisCommand::SetRotationLimit(FVector(10.0, 12.0, 20.0));
		}

		// Engages the guard; the limits of an engagement from rest, or the smallest of those since.
		void Engage()
		{
			const EVelomarGuardState Was = Guard.GetState();
			const std::array<double, 6> Limits = LimitsOnTheWire();
			for (std::size_t Axis = 0; Axis < 6; ++Axis)
			{
				if (Was == EVelomarGuardState::Parked)
				{
					Engaged[Axis] = Limits[Axis];
				}
				else if (Was == EVelomarGuardState::Parking)
				{
					Engaged[Axis] = std::min(Engaged[Axis], Limits[Axis]);
				}
			}
			Guard.Engage();
		}

		// How much faster than its parameters, in mm, an axis may move at a limit raised beyond
		// the one engaged with: on the wire, a park there moves as fast as at that one, so that
		// it ends as soon.
		double RaisedBy(const std::array<double, 6>& Limits, const std::size_t Axis) const
		{
			return std::max(1.0, Limits[Axis] / Engaged[Axis]);
		}

		// Steps the guard, sends its pose and checks both against the promises.
		void Tick(const std::array<double, 6>& Asked, const double DeltaSeconds)
		{
			const std::array<double, 6> Limits = LimitsOnTheWire();
			const bool bLimitsChanged = Limits != LastLimits;
			bSpeedRescaled = bSpeedRescaled || bLimitsChanged;
			FVector Move;
			FVector Rotate;
			Guard.Step(FVector(Asked[0], Asked[1], Asked[2]), FVector(Asked[3], Asked[4], Asked[5]), DeltaSeconds, Move, Rotate);
			const std::array<double, 6> Pose{Move.X, Move.Y, Move.Z, Rotate.X, Rotate.Y, Rotate.Z};
			// The engine's bit test, not std::isfinite: under fast math the compiler may take any
			// value as finite.
			const bool bGoodTime = FMath::IsFinite(DeltaSeconds) && DeltaSeconds >= 0.0;
			const double Counted = bGoodTime ? std::min(DeltaSeconds, FVelomarMotionGuard::MaxStepSeconds) : 0.0;
			for (int Axis = 0; Axis < 6; ++Axis)
			{
				const double Scale = RaisedBy(Limits, Axis);
				RC_ASSERT(FMath::IsFinite(Pose[Axis]));
				RC_ASSERT(std::abs(Pose[Axis]) <= Limits[Axis]);
				const double Moved = Pose[Axis] - LastPose[Axis] * (bLimitsChanged ? Limits[Axis] / LastLimits[Axis] : 1.0);
				RC_ASSERT(std::abs(Moved) <= Axes.Speed[Axis] * Scale * Counted * (1.0 + 1e-9) + 1e-9);
				if (Counted > 0.0)
				{
					const double Speed = Moved / Counted;
					// A changed limit may slow an axis at once (its speed scales with its stroke).
					if (!bSpeedRescaled)
					{
						RC_ASSERT(std::abs(Speed - LastSpeed[Axis]) <= Axes.Acceleration[Axis] * Scale * Counted * (1.0 + 1e-6) + 1e-6);
					}
					LastSpeed[Axis] = Speed;
				}
			}
			if (bCheckWorkspace)
			{
				RC_ASSERT(Workspace.TightestMargin(Move, Rotate) >= WorkspaceMargin - 1e-9);
			}
			UAxisCommand::SetSendData(Move, Rotate);
			CheckWire(Pose, Limits, Counted, !bSpeedRescaled);
			bSpeedRescaled = bSpeedRescaled && Counted == 0.0;
			LastPose = Pose;
			LastLimits = Limits;
		}

		// The fields that arrive: each moved at most the axis's speed allows, counted in
		// 1024ths of the limit in force, plus a count of rounding either side; and its speed in
		// counts a second changed at most the acceleration allows, plus what a count of rounding
		// at each end of the two steps makes of it.
		void CheckWire(const std::array<double, 6>& Pose, const std::array<double, 6>& Limits, const double Counted, const bool bCheckAcceleration)
		{
			const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive();
			RC_ASSERT(Bytes.has_value());
			const Velomar::FDecodedDatagram Decoded = Velomar::DecodeDatagram(*Bytes);
			RC_ASSERT(Decoded.Kind == Velomar::EDatagramKind::Motion);
			for (std::size_t Field = 0; Field < 6; ++Field)
			{
				const std::size_t Axis = Velomar::InputOfWireField(Field);
				const double Scale = RaisedBy(Limits, Axis);
				const double MostCounts = Axes.Speed[Axis] * Scale * Counted / Limits[Axis] * 1024.0 + 2.0;
				RC_ASSERT(std::abs(Decoded.Axes[Field] - LastWire[Field]) <= MostCounts);
				RC_ASSERT(std::abs(Decoded.Axes[Field] - Pose[Axis] / Limits[Axis] * 1024.0) <= 1.0);
				if (Counted > 0.0)
				{
					const double Speed = (Decoded.Axes[Field] - LastWire[Field]) / Counted;
					if (bCheckAcceleration && LastWireCounted > 0.0)
					{
						const double MostChange =
							Axes.Acceleration[Axis] * Scale * Counted / Limits[Axis] * 1024.0 + 2.0 / Counted + 2.0 / LastWireCounted;
						RC_ASSERT(std::abs(Speed - LastWireSpeed[Field]) <= MostChange * (1.0 + 1e-6));
					}
					LastWireSpeed[Field] = Speed;
				}
			}
			LastWireCounted = Counted > 0.0 ? Counted : LastWireCounted;
			LastWire = Decoded.Axes;
		}

		FVelomarMotionGuard Guard;
		FAxisLimits Axes;
		// With a workspace: the rig every pose must stay within, with the margin to spare.
		bool bCheckWorkspace = false;
		FVelomarRigModel Workspace = FVelomarRigModel(FVelomarRigGeometry());
		double WorkspaceMargin = 0.0;
		std::array<double, 6> LastPose{};
		std::array<double, 6> LastSpeed{};
		// Since a limit changed, no tick has measured the speed yet.
		bool bSpeedRescaled = false;
		std::array<double, 6> LastLimits = LimitsOnTheWire();
		std::array<int, 6> LastWire{};
		std::array<double, 6> Engaged = LimitsOnTheWire();
		// Each field's speed over the last step that counted time, in counts a second, and that step.
		std::array<double, 6> LastWireSpeed{};
		double LastWireCounted = 0.0;
	};
}

RC_GTEST_FIXTURE_PROP(MotionGuardProperty, HoldsItsLimitsWhateverItIsGivenAndComesHome, ())
{
	LastLimits = LimitsOnTheWire();
	FVelomarGuardParameters& P = Guard.Parameters;
	for (int Axis = 0; Axis < 3; ++Axis)
	{
		const FVelomarGuardParameters Defaults;
		P.MaxSpeed[Axis] = *AnyParameter(Defaults.MaxSpeed[Axis]);
		P.MaxAcceleration[Axis] = *AnyParameter(Defaults.MaxAcceleration[Axis]);
		P.MaxAngularSpeed[Axis] = *AnyParameter(Defaults.MaxAngularSpeed[Axis]);
		P.MaxAngularAcceleration[Axis] = *AnyParameter(Defaults.MaxAngularAcceleration[Axis]);
	}
	P.EngageSeconds = *AnyParameter(3.0);
	P.ParkSeconds = *AnyParameter(3.0);
	P.EmergencyParkSeconds = *AnyParameter(1.0);
	Axes = LimitsInForce(P);

	Engage();
	const std::vector<FEvent> Events = *rc::gen::container<std::vector<FEvent>>(AnyEvent());
	for (const FEvent& Event : Events)
	{
		switch (Event.Kind)
		{
		case EEvent::Tick:
			Tick(Event.Asked, Event.DeltaSeconds);
			break;
		case EEvent::Engage:
			Engage();
			break;
		case EEvent::Park:
			Guard.Park();
			break;
		case EEvent::EmergencyPark:
			Guard.EmergencyPark();
			break;
		case EEvent::PositionLimit:
			UAxisCommand::SetPositionLimit(FVector(Event.Limit[0], Event.Limit[1], Event.Limit[2]));
			break;
		case EEvent::RotationLimit:
			UAxisCommand::SetRotationLimit(FVector(Event.Limit[0], Event.Limit[1], Event.Limit[2]));
			break;
		}
	}

	// However it was left, a park brings it to neutral: at worst from full stroke of a 1000 mm
	// limit at 5 mm/s, 1.875 * 1000 / 5 = 375 s, or a minute asked.
	Guard.Park();
	for (int Step = 0; Step < 4000 && Guard.GetState() != EVelomarGuardState::Parked; ++Step)
	{
		Tick({NaN, 1e300, -1.0, 5.0, -Infinity, 2.0}, FVelomarMotionGuard::MaxStepSeconds);
	}
	RC_ASSERT(Guard.GetState() == EVelomarGuardState::Parked);
	RC_ASSERT(LastWire == (std::array<int, 6>{}));
}

// With a rig's workspace, over random rigs and random asked poses (most of them beyond its
// reach): every pose the guard returns leaves each leg its margin, and the guard still holds
// every limit above on the wire, and comes home.
RC_GTEST_FIXTURE_PROP(MotionGuardProperty, KeepsEveryPoseWithinTheRigsWorkspace, ())
{
	const FVelomarRigGeometry Rig = *AnyRig();
	RC_PRE(FVelomarRigModel::Problem(Rig).IsEmpty());
	WorkspaceMargin = *rc::gen::inRange(0, 10);
	RC_PRE(WorkspaceMargin < Rig.Stroke / 2.0);
	Workspace = FVelomarRigModel(Rig);
	bCheckWorkspace = true;
	LastLimits = LimitsOnTheWire();
	Axes = LimitsInForce(Guard.Parameters);
	Guard.LimitToWorkspace(Rig, WorkspaceMargin);
	Engage();
	const std::vector<FEvent> Events = *rc::gen::container<std::vector<FEvent>>(AnyEvent());
	for (const FEvent& Event : Events)
	{
		if (Event.Kind == EEvent::Tick)
		{
			Tick(Event.Asked, Event.DeltaSeconds);
		}
		else if (Event.Kind == EEvent::Park)
		{
			Guard.Park();
		}
		else if (Event.Kind == EEvent::Engage)
		{
			Engage();
		}
	}
	Guard.Park();
	for (int Step = 0; Step < 4000 && Guard.GetState() != EVelomarGuardState::Parked; ++Step)
	{
		Tick({0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, FVelomarMotionGuard::MaxStepSeconds);
	}
	RC_ASSERT(Guard.GetState() == EVelomarGuardState::Parked);
}

// A rig that is its own mirror image left to right (joint pairs at -A and +A) sees a pose and
// its mirror image (move.Y, rotate.X and rotate.Z turned) on mirrored legs: each leg's length
// for the one is its mirror leg's for the other.
RC_GTEST_PROP(RigModelProperty, AMirroredPoseMirrorsTheLegsOfAMirroredRig, ())
{
	FVelomarRigGeometry Rig;
	Rig.BaseRadius = *rc::gen::inRange(300, 900);
	Rig.PlatformRadius = *rc::gen::inRange(200, 700);
	Rig.BaseAngles.Empty();
	Rig.PlatformAngles.Empty();
	for (int Pair = 0; Pair < 3; ++Pair)
	{
		const double Base = 120.0 * Pair + *rc::gen::inRange(5, 55);
		const double Top = 120.0 * Pair + *rc::gen::inRange(5, 55);
		Rig.BaseAngles.Add(-Base);
		Rig.BaseAngles.Add(Base);
		Rig.PlatformAngles.Add(-Top);
		Rig.PlatformAngles.Add(Top);
	}
	Rig.NeutralHeight = *rc::gen::inRange(300, 1000);
	Rig.Stroke = 100.0;
	RC_PRE(FVelomarRigModel::Problem(Rig).IsEmpty());
	const FVelomarRigModel Model(Rig);
	const auto Any = [](const int Range) { return *rc::gen::inRange(-Range, Range + 1) / 10.0; };
	const FVector Move(Any(1000), Any(1000), Any(1000));
	const FVector Rotate(Any(200), Any(200), Any(200));
	double Lengths[6];
	double Mirrored[6];
	Model.LegLengths(Move, Rotate, Lengths);
	Model.LegLengths(FVector(Move.X, -Move.Y, Move.Z), FVector(-Rotate.X, Rotate.Y, -Rotate.Z), Mirrored);
	for (int Leg = 0; Leg < 6; ++Leg)
	{
		RC_ASSERT(std::abs(Mirrored[Leg ^ 1] - Lengths[Leg]) <= 1e-9 * Lengths[Leg]);
	}
}
