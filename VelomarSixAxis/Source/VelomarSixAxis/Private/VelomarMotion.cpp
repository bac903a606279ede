#include "VelomarMotion.h"

#include "AxisCommand.h"
#include "Math/NumericLimits.h"
#include "Math/UnrealMathUtility.h"
#include "VelomarSixAxisLog.h"

namespace
{
	using VelomarMotion::FBiquad;

	bool IsFiniteVector(const FVector& V)
	{
		return FMath::IsFinite(V.X) && FMath::IsFinite(V.Y) && FMath::IsFinite(V.Z);
	}

	// NaN as the same as NaN, so that a bad value is reported once, not rebuilt every tick.
	bool Same(const double A, const double B)
	{
		return A == B || (FMath::IsNaN(A) && FMath::IsNaN(B));
	}

	bool SameParameters(const FVelomarCueingParameters& A, const FVelomarCueingParameters& B)
	{
		return Same(A.TranslationScale, B.TranslationScale) && Same(A.ForceLimit, B.ForceLimit)
			&& Same(A.TranslationFrequency, B.TranslationFrequency) && Same(A.TranslationDamping, B.TranslationDamping)
			&& Same(A.ReturnFrequency, B.ReturnFrequency) && Same(A.TiltFrequency, B.TiltFrequency) && Same(A.TiltDamping, B.TiltDamping)
			&& Same(A.TiltRateLimit, B.TiltRateLimit) && Same(A.TiltAccelerationLimit, B.TiltAccelerationLimit)
			&& Same(A.RotationScale, B.RotationScale) && Same(A.RotationFrequency, B.RotationFrequency)
			&& Same(A.RotationDamping, B.RotationDamping);
	}

	double Component(const FVector& V, const int32 Index)
	{
		return (Index == 0) ? V.X : (Index == 1) ? V.Y : V.Z;
	}

	// Each component within +-Limit: the encoder would hold it there anyway, and the guard and
	// the cue then move what is really sent. A value that is no number is neutral, never a
	// clamp to one end.
	double WithinLimit(const double Value, const double Limit)
	{
		return FMath::IsFinite(Value) ? FMath::Clamp(Value, -FMath::Abs(Limit), FMath::Abs(Limit)) : 0.0;
	}

	// How far the guard's limiter may go on an axis (-1: no bound). A rotation limit of half a
	// turn or more bounds nothing: the short way round may cross 180 degrees.
	double GuardBound(const int32 Axis, const double Limit)
	{
		return (Axis >= 3 && FMath::Abs(Limit) >= 180.0) ? -1.0 : FMath::Abs(Limit);
	}

	// A value that would make a filter unstable or meaningless is replaced by the default, so
	// that a typo in a Blueprint cannot set the platform oscillating.
	double Sane(const double Value, const double Default, const double Minimum, const TCHAR* const Name)
	{
		if (FMath::IsFinite(Value) && Value >= Minimum)
		{
			return Value;
		}
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("Motion cueing: %s cannot be %f; using %f"), Name, Value, Default);
		return Default;
	}

	FVelomarCueingParameters Sanitized(const FVelomarCueingParameters& P)
	{
		const FVelomarCueingParameters D;
		const double Positive = TNumericLimits<double>::Min();
		FVelomarCueingParameters S;
		S.TranslationScale = Sane(P.TranslationScale, D.TranslationScale, 0.0, TEXT("TranslationScale"));
		S.ForceLimit = Sane(P.ForceLimit, D.ForceLimit, 0.0, TEXT("ForceLimit"));
		S.TranslationFrequency = Sane(P.TranslationFrequency, D.TranslationFrequency, Positive, TEXT("TranslationFrequency"));
		S.TranslationDamping = Sane(P.TranslationDamping, D.TranslationDamping, Positive, TEXT("TranslationDamping"));
		S.ReturnFrequency = Sane(P.ReturnFrequency, D.ReturnFrequency, 0.0, TEXT("ReturnFrequency"));
		S.TiltFrequency = Sane(P.TiltFrequency, D.TiltFrequency, Positive, TEXT("TiltFrequency"));
		S.TiltDamping = Sane(P.TiltDamping, D.TiltDamping, Positive, TEXT("TiltDamping"));
		S.TiltRateLimit = Sane(P.TiltRateLimit, D.TiltRateLimit, 0.0, TEXT("TiltRateLimit"));
		S.TiltAccelerationLimit = Sane(P.TiltAccelerationLimit, D.TiltAccelerationLimit, 0.0, TEXT("TiltAccelerationLimit"));
		S.RotationScale = Sane(P.RotationScale, D.RotationScale, 0.0, TEXT("RotationScale"));
		S.RotationFrequency = Sane(P.RotationFrequency, D.RotationFrequency, Positive, TEXT("RotationFrequency"));
		S.RotationDamping = Sane(P.RotationDamping, D.RotationDamping, Positive, TEXT("RotationDamping"));
		return S;
	}
}

void FVelomarMotionCue::Build()
{
	Built = Parameters;
	Active = Sanitized(Parameters);
	const FVelomarCueingParameters& P = Active;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Return[Axis] = FBiquad::HighPass1(P.ReturnFrequency, InternalRate);
		Position[Axis] = FBiquad::HighPass2TwiceIntegrated(P.TranslationFrequency, P.TranslationDamping, InternalRate);
		Rotation[Axis] = FBiquad::HighPass2Integrated(P.RotationFrequency, P.RotationDamping, InternalRate);
	}
	for (int32 Axis = 0; Axis < 2; ++Axis)
	{
		TiltLowPass[Axis] = FBiquad::LowPass2(P.TiltFrequency, P.TiltDamping, InternalRate);
	}
	bBuilt = true;
	bPrimed = false;
}

// The filters as if Force and Rates had always been: no transient, and the tilt keeps where it is.
void FVelomarMotionCue::StartFrom(const double (&Force)[3], const double (&Rates)[3])
{
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Return[Axis].ResetTo(Force[Axis]);
		Position[Axis].ResetTo(Return[Axis].DcGain() * Force[Axis]);
		Rotation[Axis].ResetTo(Rates[Axis]);
	}
	for (int32 Axis = 0; Axis < 2; ++Axis)
	{
		TiltLowPass[Axis].ResetTo(Force[Axis]);
	}
	bPrimed = true;
}

void FVelomarMotionCue::Advance(const double (&Force)[3], const double (&Rates)[3])
{
	const FVelomarCueingParameters& P = Active;
	const double Period = 1.0 / InternalRate;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		// Metres to millimetres; forward and right on the vehicle are -move.X and -move.Y.
		const double Metres = Position[Axis].Step(Return[Axis].Step(Force[Axis]));
		Move[Axis] = (Axis == 2 ? 1000.0 : -1000.0) * Metres;
		Rotate[Axis] = Rotation[Axis].Step(Rates[Axis]);
	}
	// A sustained surge pitches the nose up, a sustained force to the right rolls the left side
	// down: gravity in the seat then pulls as the vehicle's force pushes.
	const double PitchTarget = FMath::RadiansToDegrees(FMath::Asin(TiltLowPass[0].Step(Force[0]) / VelomarMotion::Gravity));
	const double RollTarget = -FMath::RadiansToDegrees(FMath::Asin(TiltLowPass[1].Step(Force[1]) / VelomarMotion::Gravity));
	Tilt[0].Step(PitchTarget, P.TiltRateLimit, P.TiltAccelerationLimit, Period);
	Tilt[1].Step(RollTarget, P.TiltRateLimit, P.TiltAccelerationLimit, Period);
}

void FVelomarMotionCue::Step(
	const FVector& SpecificForce, const FVector& AngularVelocity, const double DeltaSeconds, FVector& OutMove, FVector& OutRotate)
{
	if (!bBuilt || !SameParameters(Built, Parameters))
	{
		Build();
	}
	const FVelomarCueingParameters& P = Active;
	double Force[3];
	double Rates[3];
	const bool bGood = IsFiniteVector(SpecificForce) && IsFiniteVector(AngularVelocity);
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		// Gravity leaves the heave channel before scaling, which is for the motion alone.
		const double Raw = Component(SpecificForce, Axis) - (Axis == 2 ? VelomarMotion::Gravity : 0.0);
		const double Scaled = P.TranslationScale * Raw;
		Force[Axis] = bGood ? ((P.ForceLimit > 0.0) ? P.ForceLimit * FMath::Tanh(Scaled / P.ForceLimit) : Scaled) : LastForce[Axis];
		Rates[Axis] = bGood ? P.RotationScale * Component(AngularVelocity, Axis) : LastRates[Axis];
	}
	bool bJumped = false;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		bJumped = bJumped || FMath::Abs(Force[Axis] - LastForce[Axis]) > ForceJump || FMath::Abs(Rates[Axis] - LastRates[Axis]) > RateJump;
	}
	const bool bHitch = !(DeltaSeconds >= 0.0) || DeltaSeconds > HitchSeconds;
	if (!bPrimed || bJumped || bHitch)
	{
		StartFrom(Force, Rates);
		Carry = 0.0;
	}
	else
	{
		Carry += DeltaSeconds;
		const double Period = 1.0 / InternalRate;
		while (Carry >= Period)
		{
			Advance(Force, Rates);
			Carry -= Period;
		}
	}
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		LastForce[Axis] = Force[Axis];
		LastRates[Axis] = Rates[Axis];
	}
	const FVector PositionLimit = UAxisCommand::GetPositionLimit();
	const FVector RotationLimit = UAxisCommand::GetRotationLimit();
	OutMove = FVector(WithinLimit(Move[0], PositionLimit.X), WithinLimit(Move[1], PositionLimit.Y), WithinLimit(Move[2], PositionLimit.Z));
	// rotate.X is roll (right side down), rotate.Y pitch (nose up), rotate.Z yaw (to the right).
	OutRotate = FVector(WithinLimit(Rotate[0] + Tilt[1].GetValue(), RotationLimit.X),
		WithinLimit(Rotate[1] + Tilt[0].GetValue(), RotationLimit.Y), WithinLimit(Rotate[2], RotationLimit.Z));
}

void FVelomarMotionCue::StepFromActor(const FVector& Velocity, const FRotator& VehicleRotation, const FVector& WorldAngularVelocity,
	const double DeltaSeconds, FVector& OutMove, FVector& OutRotate)
{
	// Acceleration from the change of velocity, cm/s to m/s; the first tick has none yet.
	FVector Acceleration(0.0, 0.0, 0.0);
	if (bHasPreviousVelocity && DeltaSeconds > 0.0)
	{
		Acceleration = FVector((Velocity.X - PreviousVelocity.X) / (100.0 * DeltaSeconds),
			(Velocity.Y - PreviousVelocity.Y) / (100.0 * DeltaSeconds), (Velocity.Z - PreviousVelocity.Z) / (100.0 * DeltaSeconds));
	}
	PreviousVelocity = Velocity;
	bHasPreviousVelocity = IsFiniteVector(Velocity);
	// Specific force: acceleration minus gravity, gravity pointing down the world's Z.
	const FVector WorldForce(Acceleration.X, Acceleration.Y, Acceleration.Z + VelomarMotion::Gravity);
	const FVector Force = VehicleRotation.UnrotateVector(WorldForce);
	// The physics engine's angular velocity turns by the right-hand rule about each axis; in
	// the engine's frame that is roll and pitch of the opposite sense to FRotator's, yaw alike.
	const FVector Spin = VehicleRotation.UnrotateVector(WorldAngularVelocity);
	Step(Force, FVector(-Spin.X, -Spin.Y, Spin.Z), DeltaSeconds, OutMove, OutRotate);
}

void FVelomarMotionCue::Reset()
{
	bBuilt = false;
	bHasPreviousVelocity = false;
	Carry = 0.0;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Move[Axis] = 0.0;
		Rotate[Axis] = 0.0;
		LastForce[Axis] = 0.0;
		LastRates[Axis] = 0.0;
	}
	Tilt[0].Reset(0.0);
	Tilt[1].Reset(0.0);
}

void FVelomarMotionGuard::Step(const FVector& Move, const FVector& Rotate, const double DeltaSeconds, FVector& OutMove, FVector& OutRotate)
{
	const FVector PositionLimit = UAxisCommand::GetPositionLimit();
	const FVector RotationLimit = UAxisCommand::GetRotationLimit();
	const bool bGoodPose = IsFiniteVector(Move) && IsFiniteVector(Rotate);
	const bool bGoodTime = DeltaSeconds >= 0.0 && FMath::IsFinite(DeltaSeconds);
	RejectedInputs += (bGoodPose ? 0 : 1) + (bGoodTime ? 0 : 1);
	const double Limits[6] = {PositionLimit.X, PositionLimit.Y, PositionLimit.Z, RotationLimit.X, RotationLimit.Y, RotationLimit.Z};
	if (bGoodPose)
	{
		const double Asked[6] = {Move.X, Move.Y, Move.Z, Rotate.X, Rotate.Y, Rotate.Z};
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			LastGood[Axis] = WithinLimit(Asked[Axis], Limits[Axis]);
		}
	}
	const double Delta = bGoodTime ? FMath::Min(DeltaSeconds, MaxStepSeconds) : 0.0;
	const FVelomarGuardParameters& P = Parameters;
	const double MaxRate[6] = {P.MaxSpeed.X, P.MaxSpeed.Y, P.MaxSpeed.Z, P.MaxAngularSpeed.X, P.MaxAngularSpeed.Y, P.MaxAngularSpeed.Z};
	const double MaxAcceleration[6] = {P.MaxAcceleration.X, P.MaxAcceleration.Y, P.MaxAcceleration.Z, P.MaxAngularAcceleration.X,
		P.MaxAngularAcceleration.Y, P.MaxAngularAcceleration.Z};

	Elapsed += Delta;
	if (State == EVelomarGuardState::Parking && bParkBraking)
	{
		// Each axis slows by its full acceleration every step. The limiter kept it able to stop
		// within its limit that way; one that has no acceleration to brake with holds still.
		bool bAtRest = true;
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			const double Rate = Axes[Axis].GetRate();
			const double Change = MaxAcceleration[Axis] > 0.0 ? MaxAcceleration[Axis] * Delta : FMath::Abs(Rate);
			const double Slowed = Rate - FMath::Clamp(Rate, -Change, Change);
			const double Value = Axes[Axis].GetValue() + Slowed * Delta;
			Axes[Axis].Reset(Axis >= 3 ? VelomarMotion::WrapDegrees(Value) : Value, Slowed);
			bAtRest = bAtRest && Slowed == 0.0;
		}
		if (bAtRest)
		{
			bParkBraking = false;
			Elapsed = 0.0;
			for (int32 Axis = 0; Axis < 6; ++Axis)
			{
				ParkFrom[Axis] = Axes[Axis].GetValue();
			}
		}
	}
	else if (State == EVelomarGuardState::Parking)
	{
		const double Fraction = ParkDuration > 0.0 ? Elapsed / ParkDuration : 1.0;
		const double Remaining = FMath::Max(0.0, 1.0 - VelomarMotion::Quintic(Fraction));
		// The profile's own speed goes with its position, so that an engage mid-park carries on
		// from that speed instead of stopping dead in one step.
		const double Speed = ParkDuration > 0.0 ? -VelomarMotion::QuinticSlope(Fraction) / ParkDuration : 0.0;
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			Axes[Axis].Reset(ParkFrom[Axis] * Remaining, ParkFrom[Axis] * Speed);
		}
		State = (Remaining <= 0.0) ? EVelomarGuardState::Parked : State;
	}
	else if (State == EVelomarGuardState::Engaging || State == EVelomarGuardState::Engaged)
	{
		const double Blend =
			(State == EVelomarGuardState::Engaged || P.EngageSeconds <= 0.0) ? 1.0 : VelomarMotion::Quintic(Elapsed / P.EngageSeconds);
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			const double Current = Axes[Axis].GetValue();
			double Target = Blend * LastGood[Axis];
			// Rotations take the short way round: 179 to -179 degrees is 2 degrees, not 358.
			if (Axis >= 3)
			{
				Target = Current + VelomarMotion::WrapDegrees(Target - Current);
			}
			double TargetRate = 0.0;
			if (bHasLastTarget && Delta > 0.0)
			{
				const double Moved = Target - LastTarget[Axis];
				TargetRate = (Axis >= 3 ? VelomarMotion::WrapDegrees(Moved) : Moved) / Delta;
			}
			LastTarget[Axis] = Target;
			// Following a moving target it may pass it, but never a limit.
			Axes[Axis].Step(Target, MaxRate[Axis], MaxAcceleration[Axis], Delta, TargetRate, GuardBound(Axis, Limits[Axis]));
			if (Axis >= 3)
			{
				Axes[Axis].Reset(VelomarMotion::WrapDegrees(Axes[Axis].GetValue()), Axes[Axis].GetRate());
			}
		}
		bHasLastTarget = true;
		State = (Blend >= 1.0) ? EVelomarGuardState::Engaged : State;
	}
	OutMove = FVector(Axes[0].GetValue(), Axes[1].GetValue(), Axes[2].GetValue());
	OutRotate = FVector(Axes[3].GetValue(), Axes[4].GetValue(), Axes[5].GetValue());
}

void FVelomarMotionGuard::Engage()
{
	if (State == EVelomarGuardState::Parked || State == EVelomarGuardState::Parking)
	{
		State = EVelomarGuardState::Engaging;
		Elapsed = 0.0;
		bHasLastTarget = false;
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
	ParkDuration = FMath::Max(Seconds, 0.0);
	Elapsed = 0.0;
	State = EVelomarGuardState::Parking;
}

void FVelomarMotionGuard::Park()
{
	StartParking(Parameters.ParkSeconds);
}

void FVelomarMotionGuard::EmergencyPark()
{
	StartParking(Parameters.EmergencyParkSeconds);
}

namespace
{
	// A preset differs from the defaults in how much and how quickly it moves the rider.
	FVelomarCueingParameters Preset(const double Scale, const double ForceLimit, const double TranslationFrequency, const double TiltRate,
		const double RotationFrequency)
	{
		FVelomarCueingParameters Parameters;
		Parameters.TranslationScale = Scale;
		Parameters.RotationScale = Scale;
		Parameters.ForceLimit = ForceLimit;
		Parameters.TranslationFrequency = TranslationFrequency;
		Parameters.TiltRateLimit = TiltRate;
		Parameters.TiltAccelerationLimit = 2.0 * TiltRate;
		Parameters.RotationFrequency = RotationFrequency;
		return Parameters;
	}
}

FVelomarCueingParameters UVelomarMotion::GentleCueing()
{
	return Preset(0.3, 2.5, 3.0, 2.0, 1.5);
}

FVelomarCueingParameters UVelomarMotion::ModerateCueing()
{
	return FVelomarCueingParameters();
}

FVelomarCueingParameters UVelomarMotion::AggressiveCueing()
{
	return Preset(0.8, 6.0, 2.0, 5.0, 0.7);
}

// The Blueprint nodes: by-value vectors as the graph passes them.
// NOLINTBEGIN(performance-unnecessary-value-param)
void UVelomarMotion::CueFromActor(FVelomarMotionCue& Cue, FVector Velocity, FRotator Rotation, FVector AngularVelocity, float DeltaSeconds,
	FVector& Move, FVector& Rotate)
{
	Cue.StepFromActor(Velocity, Rotation, AngularVelocity, DeltaSeconds, Move, Rotate);
}

void UVelomarMotion::CueMotion(
	FVelomarMotionCue& Cue, FVector SpecificForce, FVector AngularVelocity, float DeltaSeconds, FVector& Move, FVector& Rotate)
{
	Cue.Step(SpecificForce, AngularVelocity, DeltaSeconds, Move, Rotate);
}

void UVelomarMotion::GuardMotion(
	FVelomarMotionGuard& Guard, FVector Move, FVector Rotate, float DeltaSeconds, FVector& SafeMove, FVector& SafeRotate)
{
	Guard.Step(Move, Rotate, DeltaSeconds, SafeMove, SafeRotate);
}
// NOLINTEND(performance-unnecessary-value-param)

void UVelomarMotion::ResetCue(FVelomarMotionCue& Cue)
{
	Cue.Reset();
}

void UVelomarMotion::EngageGuard(FVelomarMotionGuard& Guard)
{
	Guard.Engage();
}

void UVelomarMotion::ParkGuard(FVelomarMotionGuard& Guard)
{
	Guard.Park();
}

void UVelomarMotion::EmergencyParkGuard(FVelomarMotionGuard& Guard)
{
	Guard.EmergencyPark();
}

bool UVelomarMotion::IsGuardParked(const FVelomarMotionGuard& Guard)
{
	return Guard.GetState() == EVelomarGuardState::Parked;
}

bool UVelomarMotion::IsGuardEngaged(const FVelomarMotionGuard& Guard)
{
	return Guard.GetState() == EVelomarGuardState::Engaged;
}
