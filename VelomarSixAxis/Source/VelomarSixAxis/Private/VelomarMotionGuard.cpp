#include "VelomarMotionGuard.h"

#include "AxisCommand.h"
#include "Math/NumericLimits.h"
#include "Math/UnrealMathUtility.h"
#include "MotionInputChecks.h"
#include "PlatformCommand.h"
#include "VelomarSixAxisLog.h"

namespace
{
	using VelomarMotion::CheckedParameter;

	// A quintic ease over x in T peaks at 15/8 x/T in speed and 10/sqrt(3) x/T^2 in acceleration.
	constexpr double QuinticPeakSpeed = 15.0 / 8.0;
	const double QuinticPeakAcceleration = 10.0 / FMath::Sqrt(3.0);
	// A little more time than the peaks need, so that the limiter follows the ease exactly.
	constexpr double ParkMargin = 1.01;

	FVector CheckedVector(
		const FVector& Value, const FVector& Default, const TCHAR* const NameX, const TCHAR* const NameY, const TCHAR* const NameZ)
	{
		return FVector(CheckedParameter(Value.X, Default.X, false, TEXT("Motion guard"), NameX),
			CheckedParameter(Value.Y, Default.Y, false, TEXT("Motion guard"), NameY),
			CheckedParameter(Value.Z, Default.Z, false, TEXT("Motion guard"), NameZ));
	}

	bool SameParameters(const FVelomarGuardParameters& A, const FVelomarGuardParameters& B)
	{
		using VelomarMotion::SameValue;
		using VelomarMotion::SameVector;
		return SameVector(A.MaxSpeed, B.MaxSpeed) && SameVector(A.MaxAcceleration, B.MaxAcceleration)
			&& SameVector(A.MaxAngularSpeed, B.MaxAngularSpeed) && SameVector(A.MaxAngularAcceleration, B.MaxAngularAcceleration)
			&& SameValue(A.EngageSeconds, B.EngageSeconds) && SameValue(A.ParkSeconds, B.ParkSeconds)
			&& SameValue(A.EmergencyParkSeconds, B.EmergencyParkSeconds);
	}

	// Each of the six axes' speed and acceleration limits: move X, Y, Z, then rotate X, Y, Z.
	struct FMotionLimits
	{
		double Rate[6];
		double Acceleration[6];
	};

	FMotionLimits MotionLimitsOf(const FVelomarGuardParameters& GuardParameters)
	{
		FMotionLimits Limits;
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			Limits.Rate[Axis] = GuardParameters.MaxSpeed[Axis];
			Limits.Rate[Axis + 3] = GuardParameters.MaxAngularSpeed[Axis];
			Limits.Acceleration[Axis] = GuardParameters.MaxAcceleration[Axis];
			Limits.Acceleration[Axis + 3] = GuardParameters.MaxAngularAcceleration[Axis];
		}
		return Limits;
	}

	// A park's speed and acceleration at a stroke raised far beyond the one engaged with stay
	// this far below overflow, so that the limiter's sums of them are numbers.
	const double FastestPark = 1e-3 * TNumericLimits<double>::Max();

	// The guard's limits for the strokes in force: never faster than its parameters, and on the
	// wire never faster than they allow at the strokes it was engaged with, so that a lowered
	// limit slows the platform's fields rather than speeding them up. A park at a raised stroke
	// moves its fields as fast as at the stroke engaged with: kept in mm/s, a park from 1e300 mm
	// would never end.
	FMotionLimits InForce(
		const FVelomarGuardParameters& GuardParameters, const double (&Strokes)[6], const double (&Engaged)[6], const bool bParking = false)
	{
		FMotionLimits Limits = MotionLimitsOf(GuardParameters);
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			const double Stroke = FMath::Abs(Strokes[Axis]);
			const bool bKnown = Stroke >= TNumericLimits<double>::Min() && Engaged[Axis] >= TNumericLimits<double>::Min();
			const bool bScaled = bKnown && (Stroke < Engaged[Axis] || bParking);
			const double Scale = bScaled ? Stroke / Engaged[Axis] : 1.0;
			Limits.Rate[Axis] = FMath::Min(Limits.Rate[Axis] * Scale, FMath::Max(Limits.Rate[Axis], FastestPark));
			Limits.Acceleration[Axis] = FMath::Min(Limits.Acceleration[Axis] * Scale, FMath::Max(Limits.Acceleration[Axis], FastestPark));
		}
		return Limits;
	}

	// Braking along the line the platform moves on, every axis slowing in proportion to its
	// speed and the one its acceleration allows least at that acceleration: the share of the
	// speed shed each second; the largest double at rest.
	double StraightDeceleration(const double (&Rates)[6], const double (&Accelerations)[6])
	{
		double Deceleration = TNumericLimits<double>::Max();
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			if (Rates[Axis] != 0.0)
			{
				Deceleration = FMath::Min(Deceleration, Accelerations[Axis] / FMath::Abs(Rates[Axis]));
			}
		}
		return Deceleration;
	}

	// The shortest time in which a quintic ease brings every axis from From to neutral within
	// the limits, and no shorter than Asked.
	double ParkTime(const FMotionLimits& MotionLimits, const double (&From)[6], const double Asked)
	{
		double Seconds = Asked;
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			const double Distance = FMath::Abs(From[Axis]);
			const double BySpeed = QuinticPeakSpeed * Distance / MotionLimits.Rate[Axis];
			const double ByAcceleration = FMath::Sqrt(QuinticPeakAcceleration * Distance / MotionLimits.Acceleration[Axis]);
			Seconds = FMath::Max(Seconds, ParkMargin * FMath::Max(BySpeed, ByAcceleration));
		}
		return Seconds;
	}
}

const FVelomarGuardParameters& FVelomarMotionGuard::CheckedParameters()
{
	if (bParametersChecked && SameParameters(Given, Parameters))
	{
		return InUse;
	}
	const FVelomarGuardParameters Defaults;
	Given = Parameters;
	InUse.MaxSpeed = CheckedVector(Parameters.MaxSpeed, Defaults.MaxSpeed, TEXT("MaxSpeed.X"), TEXT("MaxSpeed.Y"), TEXT("MaxSpeed.Z"));
	InUse.MaxAcceleration = CheckedVector(Parameters.MaxAcceleration, Defaults.MaxAcceleration, TEXT("MaxAcceleration.X"),
		TEXT("MaxAcceleration.Y"), TEXT("MaxAcceleration.Z"));
	InUse.MaxAngularSpeed = CheckedVector(Parameters.MaxAngularSpeed, Defaults.MaxAngularSpeed, TEXT("MaxAngularSpeed.X"),
		TEXT("MaxAngularSpeed.Y"), TEXT("MaxAngularSpeed.Z"));
	InUse.MaxAngularAcceleration = CheckedVector(Parameters.MaxAngularAcceleration, Defaults.MaxAngularAcceleration,
		TEXT("MaxAngularAcceleration.X"), TEXT("MaxAngularAcceleration.Y"), TEXT("MaxAngularAcceleration.Z"));
	const double Longest = FVelomarGuardParameters::LongestEaseSeconds;
	InUse.EngageSeconds =
		CheckedParameter(Parameters.EngageSeconds, Defaults.EngageSeconds, true, TEXT("Motion guard"), TEXT("EngageSeconds"), Longest);
	InUse.ParkSeconds =
		CheckedParameter(Parameters.ParkSeconds, Defaults.ParkSeconds, true, TEXT("Motion guard"), TEXT("ParkSeconds"), Longest);
	InUse.EmergencyParkSeconds = CheckedParameter(
		Parameters.EmergencyParkSeconds, Defaults.EmergencyParkSeconds, true, TEXT("Motion guard"), TEXT("EmergencyParkSeconds"), Longest);
	bParametersChecked = true;
	KeepStoppable();
	return InUse;
}

// The wire carries each axis as a fraction of its limit: the platform keeps its fraction, and
// its speed is never raised by a raised limit.
void FVelomarMotionGuard::FollowLimitChange(const double (&Limits)[6])
{
	bool bChanged = false;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		if (bHasLimits && Limits[Axis] != LastLimits[Axis] && LastLimits[Axis] > 0.0)
		{
			// Through the fraction, never the ratio of the limits: 1e300 after 1e-300 is no overflow.
			const double Fraction = FMath::Clamp(Axes[Axis].GetValue() / LastLimits[Axis], -1.0, 1.0);
			// A lowered limit slows the axis with its stroke; a raised one keeps its speed, which
			// its parameters bound.
			const double RateFraction = Axes[Axis].GetRate() / LastLimits[Axis];
			const double Rate = (Limits[Axis] < LastLimits[Axis]) ? RateFraction * Limits[Axis] : Axes[Axis].GetRate();
			Axes[Axis].Reset(Fraction * Limits[Axis], FMath::IsFinite(Rate) ? Rate : 0.0);
			ParkFrom[Axis] = FMath::Clamp(ParkFrom[Axis] / LastLimits[Axis], -1.0, 1.0) * Limits[Axis];
			bChanged = true;
		}
		LastLimits[Axis] = Limits[Axis];
		// The limits the guard's speeds were given for: the first usable ones after engaging.
		if (!(EngagedLimits[Axis] >= TNumericLimits<double>::Min()))
		{
			EngagedLimits[Axis] = FMath::Abs(Limits[Axis]);
		}
	}
	bHasLimits = true;
	if (bChanged)
	{
		bHasLastTarget = false;
		if (State == EVelomarGuardState::Parking && !bParkBraking)
		{
			ParkDuration = ParkTime(InForce(InUse, LastLimits, EngagedLimits, true), ParkFrom, ParkDuration);
		}
	}
}

// An acceleration lowered under way may leave an axis no room to stop before its limit: it
// would run into it at speed. Such a value is bad for this motion and falls back to its default.
// Judged where the platform is, in the limits its values are in: a limit changed since keeps
// its fraction and scales its speed and acceleration with it, so the verdict is the same.
void FVelomarMotionGuard::KeepStoppable()
{
	static const TCHAR* const Names[] = {TEXT("MaxAcceleration.X"), TEXT("MaxAcceleration.Y"), TEXT("MaxAcceleration.Z"),
		TEXT("MaxAngularAcceleration.X"), TEXT("MaxAngularAcceleration.Y"), TEXT("MaxAngularAcceleration.Z")};
	const FVelomarGuardParameters Defaults;
	const FMotionLimits MotionLimits = InForce(InUse, LastLimits, EngagedLimits);
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		const double Value = Axes[Axis].GetValue();
		const double Rate = Axes[Axis].GetRate();
		const bool bOutwards = Rate * Value >= 0.0;
		const double Room = FMath::Abs(LastLimits[Axis]) + (bOutwards ? -FMath::Abs(Value) : FMath::Abs(Value));
		if (Rate == 0.0 || Rate * Rate <= 2.0 * MotionLimits.Acceleration[Axis] * FMath::Max(Room, 0.0))
		{
			continue;
		}
		FVector& Acceleration = (Axis < 3) ? InUse.MaxAcceleration : InUse.MaxAngularAcceleration;
		const FVector& Default = (Axis < 3) ? Defaults.MaxAcceleration : Defaults.MaxAngularAcceleration;
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("Motion guard: %s of %f cannot stop the axis within its limit from %f a second; using %f"),
			Names[Axis], Acceleration[Axis % 3], FMath::Abs(Rate), Default[Axis % 3]);
		Acceleration[Axis % 3] = Default[Axis % 3];
	}
}

void FVelomarMotionGuard::BrakingTargets(const double Delta, double (&Targets)[6], double (&Rates)[6])
{
	const FMotionLimits MotionLimits = InForce(InUse, LastLimits, EngagedLimits, true);
	bool bAtRest = true;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		// Slowing by the full acceleration this step: aimed at where that takes the axis, moving
		// at that speed, the limiter goes exactly there.
		const double Rate = Axes[Axis].GetRate();
		const double Change = MotionLimits.Acceleration[Axis] * Delta;
		Rates[Axis] = Rate - FMath::Clamp(Rate, -Change, Change);
		Targets[Axis] = Axes[Axis].GetValue() + Rates[Axis] * Delta;
		bAtRest = bAtRest && Rates[Axis] == 0.0;
	}
	if (bAtRest)
	{
		bParkBraking = false;
		Elapsed = 0.0;
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			ParkFrom[Axis] = Targets[Axis];
		}
		ParkDuration = ParkTime(InForce(InUse, LastLimits, EngagedLimits, true), ParkFrom, ParkAsked);
	}
}

void FVelomarMotionGuard::ParkingTargets(double (&Targets)[6], double (&Rates)[6])
{
	const double Fraction = ParkDuration > 0.0 ? Elapsed / ParkDuration : 1.0;
	const double Remaining = 1.0 - VelomarMotion::Quintic(Fraction);
	const double Speed = ParkDuration > 0.0 ? -VelomarMotion::QuinticSlope(Fraction) / ParkDuration : 0.0;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		Targets[Axis] = ParkFrom[Axis] * Remaining;
		Rates[Axis] = ParkFrom[Axis] * Speed;
	}
}

void FVelomarMotionGuard::EngagedTargets(const double Delta, double (&Targets)[6], double (&Rates)[6])
{
	const bool bEased = State == EVelomarGuardState::Engaged || InUse.EngageSeconds <= 0.0;
	const double Blend = bEased ? 1.0 : VelomarMotion::Quintic(Elapsed / InUse.EngageSeconds);
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		Targets[Axis] = Blend * LastGood[Axis];
	}
	// Scaled before the rate is taken: a pose held back at the workspace's edge moves on smoothly.
	WorkspaceLimited += (bLimitToWorkspace && WithinWorkspace(Targets) < 1.0) ? 1 : 0;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		Rates[Axis] = (bHasLastTarget && Delta > 0.0) ? (Targets[Axis] - LastTarget[Axis]) / Delta : 0.0;
		LastTarget[Axis] = Targets[Axis];
	}
	bHasLastTarget = true;
	State = (Blend >= 1.0) ? EVelomarGuardState::Engaged : EVelomarGuardState::Engaging;
}

void FVelomarMotionGuard::Step(const FVector& Move, const FVector& Rotate, const double DeltaSeconds, FVector& OutMove, FVector& OutRotate)
{
	CheckedParameters();
	const FVector PositionLimit = UAxisCommand::GetPositionLimit();
	const FVector RotationLimit = UAxisCommand::GetRotationLimit();
	const double Limits[6] = {PositionLimit.X, PositionLimit.Y, PositionLimit.Z, RotationLimit.X, RotationLimit.Y, RotationLimit.Z};
	FollowLimitChange(Limits);

	const bool bGoodPose = VelomarMotion::IsFiniteVector(Move) && VelomarMotion::IsFiniteVector(Rotate);
	const bool bGoodTime = DeltaSeconds >= 0.0 && FMath::IsFinite(DeltaSeconds);
	RejectedInputs += (bGoodPose ? 0 : 1) + (bGoodTime ? 0 : 1);
	if (bGoodPose)
	{
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			LastGood[Axis] = VelomarMotion::WithinLimit(Move[Axis], Limits[Axis]);
			LastGood[Axis + 3] = VelomarMotion::WithinLimit(Rotate[Axis], Limits[Axis + 3]);
		}
	}
	const double Delta = bGoodTime ? FMath::Min(DeltaSeconds, MaxStepSeconds) : 0.0;
	Elapsed += Delta;

	double Targets[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	double Rates[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	if (State == EVelomarGuardState::Parking && bParkBraking)
	{
		BrakingTargets(Delta, Targets, Rates);
	}
	else if (State == EVelomarGuardState::Parking)
	{
		ParkingTargets(Targets, Rates);
	}
	else if (State == EVelomarGuardState::Engaging || State == EVelomarGuardState::Engaged)
	{
		EngagedTargets(Delta, Targets, Rates);
	}

	const FMotionLimits MotionLimits = InForce(InUse, LastLimits, EngagedLimits, State == EVelomarGuardState::Parking);
	double Before[6];
	double BeforeRates[6];
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		Before[Axis] = Axes[Axis].GetValue();
		BeforeRates[Axis] = Axes[Axis].GetRate();
	}
	const bool bEasingHome = State == EVelomarGuardState::Parking && !bParkBraking;
	bool bAtNeutral = true;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		const double Bound = FMath::Abs(Limits[Axis]);
		// Within the reach by braking, never held at it: a reach set below where the platform
		// stands brings it back in at the limits, not in one step.
		const double Within = Reach[Axis] > 0.0 ? FMath::Min(Bound, Reach[Axis]) : Bound;
		const double Target = FMath::Clamp(Targets[Axis], -Within, Within);
		const double TargetRate = Target == Targets[Axis] ? Rates[Axis] : 0.0;
		if (bEasingHome)
		{
			// Home without passing it, whatever the steps' lengths: neutral is the far edge of a
			// bound centred on where the ease began, so the limiter brakes in time for it.
			const double Centre = ParkFrom[Axis];
			Axes[Axis].Reset(Axes[Axis].GetValue() - Centre, Axes[Axis].GetRate());
			Axes[Axis].Step(
				Target - Centre, MotionLimits.Rate[Axis], MotionLimits.Acceleration[Axis], Delta, TargetRate, FMath::Abs(Centre));
			Axes[Axis].Reset(Axes[Axis].GetValue() + Centre, Axes[Axis].GetRate());
		}
		else
		{
			Axes[Axis].Step(Target, MotionLimits.Rate[Axis], MotionLimits.Acceleration[Axis], Delta, TargetRate, Within);
		}
		// The limiter brakes in time for the bound; held there even when a parameter changed
		// mid-move left it too little acceleration to.
		if (FMath::Abs(Axes[Axis].GetValue()) > Bound)
		{
			Axes[Axis].Reset(FMath::Clamp(Axes[Axis].GetValue(), -Bound, Bound), 0.0);
		}
		bAtNeutral = bAtNeutral && Axes[Axis].GetValue() == 0.0 && Axes[Axis].GetRate() == 0.0;
	}
	if (bLimitToWorkspace)
	{
		HoldWithinWorkspace(Before, BeforeRates, MotionLimits.Acceleration, Delta);
	}
	if (State == EVelomarGuardState::Parking && !bParkBraking && Elapsed >= ParkDuration && bAtNeutral)
	{
		State = EVelomarGuardState::Parked;
	}
	OutMove = FVector(Axes[0].GetValue(), Axes[1].GetValue(), Axes[2].GetValue());
	OutRotate = FVector(Axes[3].GetValue(), Axes[4].GetValue(), Axes[5].GetValue());
}

void FVelomarMotionGuard::HoldAt(const FVector& Move, const FVector& Rotate)
{
	const FVector PositionLimit = UAxisCommand::GetPositionLimit();
	const FVector RotationLimit = UAxisCommand::GetRotationLimit();
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		const double Value = (Axis < 3) ? Move[Axis] : Rotate[Axis - 3];
		const double Limit = FMath::Abs((Axis < 3) ? PositionLimit[Axis] : RotationLimit[Axis - 3]);
		// As the encoder sent it: NaN as neutral, anything else (an infinity too) held at the limit.
		const double Held = FMath::IsNaN(Value) ? 0.0 : FMath::Clamp(Value, -Limit, Limit);
		Axes[Axis].Reset(Held);
		LastGood[Axis] = Held;
		LastLimits[Axis] = (Axis < 3) ? PositionLimit[Axis] : RotationLimit[Axis - 3];
	}
	bHasLimits = true;
	TakeEngagedLimits();
	bHasLastTarget = false;
	bParkBraking = false;
	Elapsed = 0.0;
	State = EVelomarGuardState::Engaged;
}

void FVelomarMotionGuard::TakeEngagedLimits()
{
	const FVector PositionLimit = UAxisCommand::GetPositionLimit();
	const FVector RotationLimit = UAxisCommand::GetRotationLimit();
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		EngagedLimits[Axis] = FMath::Abs(PositionLimit[Axis]);
		EngagedLimits[Axis + 3] = FMath::Abs(RotationLimit[Axis]);
	}
}

void FVelomarMotionGuard::Rest()
{
	for (VelomarMotion::FRateLimiter& Axis : Axes)
	{
		Axis.Reset(Axis.GetValue(), 0.0);
	}
	bHasLastTarget = false;
	ReplanPark();
}

void FVelomarMotionGuard::ReplanPark()
{
	// From where the platform now is, in what is left of the time asked: a park that starts
	// anew never takes longer than the one under way would have.
	if (State == EVelomarGuardState::Parking)
	{
		StartParking(FMath::Max(ParkAsked - Elapsed, 0.0));
	}
}

void FVelomarMotionGuard::Follow(const int32 (&Counts)[6], const double (&CountsPerSecond)[6])
{
	if (!bHasLimits)
	{
		const FVector PositionLimit = UAxisCommand::GetPositionLimit();
		const FVector RotationLimit = UAxisCommand::GetRotationLimit();
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			LastLimits[Axis] = PositionLimit[Axis];
			LastLimits[Axis + 3] = RotationLimit[Axis];
		}
		bHasLimits = true;
	}
	bool bMoved = false;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		// In the limits the guard's values are in: a change since is followed by its next step.
		const double Limit = FMath::Abs(LastLimits[Axis]);
		if (VelomarSixAxis::EncodeAxisValue(Axes[Axis].GetValue(), Limit) == Counts[Axis])
		{
			continue;
		}
		Axes[Axis].Reset(VelomarSixAxis::DecodeAxisValue(Counts[Axis], Limit), CountsPerSecond[Axis] * Limit / VelomarSixAxis::FullScale);
		bMoved = true;
	}
	if (bMoved)
	{
		bHasLastTarget = false;
		if (State == EVelomarGuardState::Parked)
		{
			// Moved while parked, by some other path: brought home by a park, Parking until it is.
			State = EVelomarGuardState::Parking;
			StartParking(CheckedParameters().ParkSeconds);
		}
		else
		{
			ReplanPark();
		}
	}
}

void FVelomarMotionGuard::SetReach(const FVector& Move, const FVector& Rotate)
{
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Reach[Axis] = FMath::IsFinite(Move[Axis]) ? FMath::Abs(Move[Axis]) : 0.0;
		Reach[Axis + 3] = FMath::IsFinite(Rotate[Axis]) ? FMath::Abs(Rotate[Axis]) : 0.0;
	}
}

void FVelomarMotionGuard::LimitToWorkspace(const FVelomarRigGeometry& Geometry, const double MarginMm)
{
	Workspace = FVelomarRigModel(Geometry);
	const FString Problem = FVelomarRigModel::Problem(Geometry);
	if (!Problem.IsEmpty())
	{
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("Motion guard: the workspace's rig is no rig (%s); the platform is held at neutral"),
			*Problem);
	}
	WorkspaceMargin = CheckedParameter(MarginMm, 0.0, true, TEXT("Motion guard"), TEXT("WorkspaceMarginMm"));
	const FVelomarRigModel::FPlacement Neutral = Workspace.PlacementFor(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0));
	WorkspaceJointRadius = 0.0;
	for (const FVector& Joint : Neutral.Joints)
	{
		const FVector Arm(Joint.X - Neutral.Centre.X, Joint.Y - Neutral.Centre.Y, Joint.Z - Neutral.Centre.Z);
		const double Radius = FMath::Sqrt(Arm.X * Arm.X + Arm.Y * Arm.Y + Arm.Z * Arm.Z);
		WorkspaceJointRadius = FMath::Max(WorkspaceJointRadius, Radius);
	}
	bLimitToWorkspace = true;
}

double FVelomarMotionGuard::SpareAt(const double (&Pose)[6]) const
{
	return Workspace.TightestMargin(FVector(Pose[0], Pose[1], Pose[2]), FVector(Pose[3], Pose[4], Pose[5])) - WorkspaceMargin;
}

double FVelomarMotionGuard::SpareOnLine(const double (&From)[6], const double (&To)[6], const double Fraction) const
{
	double Pose[6];
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		Pose[Axis] = From[Axis] + Fraction * (To[Axis] - From[Axis]);
	}
	return SpareAt(Pose);
}

// The margin changes smoothly along a line, so false position (the Illinois variant, which
// keeps both ends moving) finds the edge in a few steps where halving takes twenty; the answer
// is always a fraction known to be inside.
double FVelomarMotionGuard::LastFractionInside(const double (&From)[6], const double (&To)[6]) const
{
	double Inside = 0.0;
	double Outside = 1.0;
	double SpareInside = SpareOnLine(From, To, Inside);
	double SpareOutside = SpareOnLine(From, To, Outside);
	if (SpareOutside >= 0.0)
	{
		return 1.0;
	}
	if (SpareInside < 0.0)
	{
		return 0.0;
	}
	int32 LastMoved = 0;
	for (int32 Step = 0; Step < 40 && Outside - Inside > 1e-7 && SpareInside > 1e-6; ++Step)
	{
		const double Guess = FMath::Clamp((Inside * SpareOutside - Outside * SpareInside) / (SpareOutside - SpareInside), Inside, Outside);
		// A guess stuck at one end falls back to halving.
		const double Fraction = (Guess <= Inside || Guess >= Outside) ? 0.5 * (Inside + Outside) : Guess;
		const double Spare = SpareOnLine(From, To, Fraction);
		if (Spare >= 0.0)
		{
			Inside = Fraction;
			SpareInside = Spare;
			SpareOutside *= (LastMoved == 1) ? 0.5 : 1.0;
			LastMoved = 1;
		}
		else
		{
			Outside = Fraction;
			SpareOutside = Spare;
			SpareInside *= (LastMoved == -1) ? 0.5 : 1.0;
			LastMoved = -1;
		}
	}
	return Inside;
}

double FVelomarMotionGuard::WithinWorkspace(double (&Pose)[6]) const
{
	static constexpr double Neutral[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	const double Fraction = LastFractionInside(Neutral, Pose);
	for (double& Value : Pose)
	{
		Value *= Fraction;
	}
	return Fraction;
}

// Whether the platform at Pose, moving at Rates, can still brake to a stop within the workspace
// along the line it moves on. Far from the edge one margin tells: no leg changes by more than
// its joint moves, which is at most the move and each turn (in radians) at the joints' radius.
bool FVelomarMotionGuard::CanStopWithin(const double (&Pose)[6], const double (&Rates)[6], const double (&Accelerations)[6]) const
{
	const double Spare = SpareAt(Pose);
	const double Deceleration = StraightDeceleration(Rates, Accelerations);
	if (!(Spare >= 0.0) || Deceleration == TNumericLimits<double>::Max())
	{
		return Spare >= 0.0;
	}
	const double Seconds = 0.5 / Deceleration;
	double Stop[6];
	double Moved = 0.0;
	double Turned = 0.0;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		const double Travel = Rates[Axis] * Seconds;
		Stop[Axis] = Pose[Axis] + Travel;
		Moved += (Axis < 3) ? Travel * Travel : 0.0;
		Turned += (Axis < 3) ? 0.0 : FMath::Abs(Travel);
	}
	if (Spare >= FMath::Sqrt(Moved) + WorkspaceJointRadius * FMath::DegreesToRadians(Turned))
	{
		return true;
	}
	// Near the edge: where the stop ends, and halfway there, where a curved edge comes closest.
	return SpareAt(Stop) >= 0.0 && SpareOnLine(Pose, Stop, 0.5) >= 0.0;
}

// The limiter moves each axis on its own, and its step may leave the platform unable to stop
// before the workspace's edge: that step is blended with braking along the line the platform
// moves on, as little as keeps a stop within, so that it brakes ahead of the edge as it does
// ahead of a stroke's end. A blend changes each axis's speed no more than the limiter or the
// braking does, both within the acceleration. A platform that could not stop within already
// (its parameters lowered under way) brakes, its step cut short at the edge.
void FVelomarMotionGuard::HoldWithinWorkspace(
	const double (&Before)[6], const double (&BeforeRates)[6], const double (&Accelerations)[6], const double Delta)
{
	double Output[6];
	double Limited[6];
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		Output[Axis] = Axes[Axis].GetValue();
		Limited[Axis] = Axes[Axis].GetRate();
	}
	if (!(Delta > 0.0) || CanStopWithin(Output, Limited, Accelerations))
	{
		return;
	}
	if (SpareAt(Before) < 0.0)
	{
		// Outside before the step (the workspace or a limit just changed): the targets are
		// within it, so the limiter's own step brings the platform in at the guard's limits,
		// where scaling the pose in at once would jump.
		WorkspaceLimited += (SpareAt(Output) < 0.0) ? 1 : 0;
		return;
	}
	++WorkspaceLimited;
	const double Keep = FMath::Max(1.0 - StraightDeceleration(BeforeRates, Accelerations) * Delta, 0.0);
	double Rates[6];
	const auto Blend = [&](const double Fraction)
	{
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			const double Braked = BeforeRates[Axis] * Keep;
			Rates[Axis] = Braked + Fraction * (Limited[Axis] - Braked);
			Output[Axis] = Before[Axis] + Rates[Axis] * Delta;
		}
		return CanStopWithin(Output, Rates, Accelerations);
	};
	double Fraction = 0.0;
	if (Blend(0.0))
	{
		// Halving between a blend that can stop within and one that cannot, to a 64th of the
		// way: closer follows the edge no better than the wire's counts show.
		double Cannot = 1.0;
		for (int32 Step = 0; Step < 6; ++Step)
		{
			const double Guess = 0.5 * (Fraction + Cannot);
			(Blend(Guess) ? Fraction : Cannot) = Guess;
		}
	}
	Blend(Fraction);
	const double Inside = LastFractionInside(Before, Output);
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		const double Value = Before[Axis] + Inside * (Output[Axis] - Before[Axis]);
		Axes[Axis].Reset(Value, (Value - Before[Axis]) / Delta);
	}
}

void FVelomarMotionGuard::Engage()
{
	if (State == EVelomarGuardState::Parked || State == EVelomarGuardState::Parking)
	{
		TakeEngagedLimits();
		State = EVelomarGuardState::Engaging;
		Elapsed = 0.0;
		bHasLastTarget = false;
		bParkBraking = false;
	}
}

void FVelomarMotionGuard::StartParking(const double Seconds)
{
	if (State == EVelomarGuardState::Parked)
	{
		return;
	}
	bParkBraking = false;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		ParkFrom[Axis] = Axes[Axis].GetValue();
		bParkBraking = bParkBraking || Axes[Axis].GetRate() != 0.0;
	}
	ParkAsked = Seconds;
	ParkDuration = ParkTime(InForce(InUse, LastLimits, EngagedLimits, true), ParkFrom, Seconds);
	Elapsed = 0.0;
	State = EVelomarGuardState::Parking;
}

void FVelomarMotionGuard::Park()
{
	StartParking(CheckedParameters().ParkSeconds);
}

void FVelomarMotionGuard::EmergencyPark()
{
	StartParking(CheckedParameters().EmergencyParkSeconds);
}

double FVelomarMotionGuard::LongestParkSeconds()
{
	const FVelomarGuardParameters& Checked = CheckedParameters();
	const FVector PositionLimit = UAxisCommand::GetPositionLimit();
	const FVector RotationLimit = UAxisCommand::GetRotationLimit();
	const double Strokes[6] = {FMath::Abs(PositionLimit.X), FMath::Abs(PositionLimit.Y), FMath::Abs(PositionLimit.Z),
		FMath::Abs(RotationLimit.X), FMath::Abs(RotationLimit.Y), FMath::Abs(RotationLimit.Z)};
	const FMotionLimits MotionLimits = InForce(Checked, Strokes, EngagedLimits, true);
	double Braking = 0.0;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		// Faster than the limit only just after a parameter was lowered under way.
		const double Speed = FMath::Max(MotionLimits.Rate[Axis], FMath::Abs(Axes[Axis].GetRate()));
		Braking = FMath::Max(Braking, Speed / MotionLimits.Acceleration[Axis]);
	}
	const double Ease = ParkTime(MotionLimits, Strokes, FMath::Max(Checked.ParkSeconds, Checked.EmergencyParkSeconds));
	// Braking and the ease each end on a whole step; the limits' own ease once more leaves room
	// for a limiter that a workspace's edge held back.
	return Braking + Ease + ParkTime(MotionLimits, Strokes, 0.0) + 2.0 * MaxStepSeconds;
}
