#include "VelomarMotionCue.h"

#include "AxisCommand.h"
#include "Math/UnrealMathUtility.h"
#include "MotionInputChecks.h"

namespace
{
	using VelomarMotion::CheckedParameter;
	using VelomarMotion::FBiquad;
	using VelomarMotion::SameValue;

	bool SameParameters(const FVelomarCueingParameters& A, const FVelomarCueingParameters& B)
	{
		return SameValue(A.TranslationScale, B.TranslationScale) && SameValue(A.ForceLimit, B.ForceLimit)
			&& SameValue(A.TranslationFrequency, B.TranslationFrequency) && SameValue(A.TranslationDamping, B.TranslationDamping)
			&& SameValue(A.ReturnFrequency, B.ReturnFrequency) && SameValue(A.TiltFrequency, B.TiltFrequency)
			&& SameValue(A.TiltDamping, B.TiltDamping) && SameValue(A.TiltRateLimit, B.TiltRateLimit)
			&& SameValue(A.TiltAccelerationLimit, B.TiltAccelerationLimit) && SameValue(A.RotationScale, B.RotationScale)
			&& SameValue(A.RotationFrequency, B.RotationFrequency) && SameValue(A.RotationDamping, B.RotationDamping);
	}

	FVelomarCueingParameters Checked(const FVelomarCueingParameters& Asked)
	{
		const FVelomarCueingParameters Defaults;
		const auto Check = [](const double Value, const double Default, const bool bZeroAllowed, const TCHAR* const Name)
		{ return CheckedParameter(Value, Default, bZeroAllowed, TEXT("Motion cueing"), Name); };
		FVelomarCueingParameters Result;
		Result.TranslationScale = Check(Asked.TranslationScale, Defaults.TranslationScale, true, TEXT("TranslationScale"));
		Result.ForceLimit = Check(Asked.ForceLimit, Defaults.ForceLimit, true, TEXT("ForceLimit"));
		Result.TranslationFrequency = Check(Asked.TranslationFrequency, Defaults.TranslationFrequency, false, TEXT("TranslationFrequency"));
		Result.TranslationDamping = Check(Asked.TranslationDamping, Defaults.TranslationDamping, false, TEXT("TranslationDamping"));
		Result.ReturnFrequency = Check(Asked.ReturnFrequency, Defaults.ReturnFrequency, true, TEXT("ReturnFrequency"));
		Result.TiltFrequency = Check(Asked.TiltFrequency, Defaults.TiltFrequency, false, TEXT("TiltFrequency"));
		Result.TiltDamping = Check(Asked.TiltDamping, Defaults.TiltDamping, false, TEXT("TiltDamping"));
		Result.TiltRateLimit = Check(Asked.TiltRateLimit, Defaults.TiltRateLimit, true, TEXT("TiltRateLimit"));
		Result.TiltAccelerationLimit =
			Check(Asked.TiltAccelerationLimit, Defaults.TiltAccelerationLimit, true, TEXT("TiltAccelerationLimit"));
		Result.RotationScale = Check(Asked.RotationScale, Defaults.RotationScale, true, TEXT("RotationScale"));
		Result.RotationFrequency = Check(Asked.RotationFrequency, Defaults.RotationFrequency, false, TEXT("RotationFrequency"));
		Result.RotationDamping = Check(Asked.RotationDamping, Defaults.RotationDamping, false, TEXT("RotationDamping"));
		return Result;
	}

	// The tilt that lets gravity in the seat pull as a sustained Force pushes, degrees, never
	// beyond the platform's rotation limit: a target beyond it would hold the platform at the
	// limit long after the force is gone.
	double TiltFor(const double Force, const double Limit)
	{
		const double Sine = FMath::Clamp(Force / VelomarMotion::Gravity, -1.0, 1.0);
		return VelomarMotion::WithinLimit(FMath::RadiansToDegrees(FMath::Asin(Sine)), Limit);
	}

	// The rotation limit each tilt keeps within: surge's pitch is about Y, sway's roll about X.
	double TiltLimit(const int32 Axis)
	{
		const FVector RotationLimit = UAxisCommand::GetRotationLimit();
		return Axis == 0 ? RotationLimit.Y : RotationLimit.X;
	}

	// Force held within what a tilt within Limit degrees lets gravity show, m/s^2, for the
	// tilt's low-pass: a force beyond that, kept in the filter, would have to drain away before
	// the tilt could start back, and hold the seat at the limit after the force is gone.
	double ShowableForce(const double Force, const double Limit)
	{
		const double Most = VelomarMotion::Gravity * FMath::Sin(FMath::DegreesToRadians(FMath::Clamp(FMath::Abs(Limit), 0.0, 90.0)));
		return FMath::Clamp(Force, -Most, Most);
	}
}

FVelomarCueingParameters FVelomarMotionCue::CheckedParameters(const FVelomarCueingParameters& Asked)
{
	return Checked(Asked);
}

void FVelomarMotionCue::UseParameters()
{
	if (bFiltersMade && SameParameters(Given, Parameters))
	{
		return;
	}
	Given = Parameters;
	InUse = CheckedParameters(Parameters);
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Return[Axis] = FBiquad::HighPass1(InUse.ReturnFrequency, InternalRate);
		Position[Axis] = FBiquad::HighPass2TwiceIntegrated(InUse.TranslationFrequency, InUse.TranslationDamping, InternalRate);
		Rotation[Axis] = FBiquad::HighPass2Integrated(InUse.RotationFrequency, InUse.RotationDamping, InternalRate);
	}
	for (int32 Axis = 0; Axis < 2; ++Axis)
	{
		TiltLowPass[Axis] = FBiquad::LowPass2(InUse.TiltFrequency, InUse.TiltDamping, InternalRate);
	}
	bFiltersMade = true;
	// New filters hold nothing of the old ones' motion: they start again, faded in.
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
		TiltLowPass[Axis].ResetTo(ShowableForce(Force[Axis], TiltLimit(Axis)));
	}
	Advance(Force, Rates);
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		PreviousPose[Axis] = Pose[Axis];
	}
	Carry = 0.0;
	bPrimed = true;
}

void FVelomarMotionCue::Advance(const double (&Force)[3], const double (&Rates)[3])
{
	const double Period = 1.0 / InternalRate;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		PreviousPose[Axis] = Pose[Axis];
	}
	double Turn[3];
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		// Metres to millimetres; forward and right on the vehicle are -move.X and -move.Y.
		const double Metres = Position[Axis].Step(Return[Axis].Step(Force[Axis]));
		Pose[Axis] = (Axis == 2 ? 1000.0 : -1000.0) * Metres;
		Turn[Axis] = Rotation[Axis].Step(Rates[Axis]);
	}
	// A sustained surge raises the front, a sustained force to the right lowers the left side:
	// gravity in the seat then pulls as the vehicle's force pushes.
	for (int32 Axis = 0; Axis < 2; ++Axis)
	{
		const double Limit = TiltLimit(Axis);
		const double Target = TiltFor(TiltLowPass[Axis].Step(ShowableForce(Force[Axis], Limit)), Limit);
		Tilt[Axis].Step(Axis == 0 ? Target : -Target, InUse.TiltRateLimit, InUse.TiltAccelerationLimit, Period);
	}
	// rotate.X raises the left side, rotate.Y the front; rotate.Z turns right.
	Pose[3] = Turn[0] + Tilt[1].GetValue();
	Pose[4] = Turn[1] + Tilt[0].GetValue();
	Pose[5] = Turn[2];
}

// Each filter step within the tick takes the input where it had got to by then, from the last
// tick's to this one's, as the game's motion did.
void FVelomarMotionCue::RunFor(const double Seconds, const double (&Force)[3], const double (&Rates)[3])
{
	const double Period = 1.0 / InternalRate;
	const double Start = Carry;
	Carry += Seconds;
	for (int32 StepIndex = 1; Carry >= Period; ++StepIndex)
	{
		const double Into = StepIndex * Period - Start;
		const double Fraction = Seconds > 0.0 ? FMath::Min(Into / Seconds, 1.0) : 1.0;
		double StepForce[3];
		double StepRates[3];
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			StepForce[Axis] = LastForce[Axis] + (Force[Axis] - LastForce[Axis]) * Fraction;
			StepRates[Axis] = LastRates[Axis] + (Rates[Axis] - LastRates[Axis]) * Fraction;
		}
		Advance(StepForce, StepRates);
		Carry -= Period;
	}
}

void FVelomarMotionCue::Output(const double Fraction, double (&OutPose)[6]) const
{
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		OutPose[Axis] = PreviousPose[Axis] + (Pose[Axis] - PreviousPose[Axis]) * Fraction;
	}
}

void FVelomarMotionCue::Step(
	const FVector& SpecificForce, const FVector& AngularVelocity, const double DeltaSeconds, FVector& OutMove, FVector& OutRotate)
{
	UseParameters();
	const bool bGood = VelomarMotion::IsFiniteVector(SpecificForce) && VelomarMotion::IsFiniteVector(AngularVelocity);
	double RawForce[3];
	double RawRates[3];
	double Force[3];
	double Rates[3];
	bool bJumped = false;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		// Gravity leaves the heave channel before scaling, which is for the motion alone.
		RawForce[Axis] = bGood ? SpecificForce[Axis] - (Axis == 2 ? VelomarMotion::Gravity : 0.0) : LastRawForce[Axis];
		RawRates[Axis] = bGood ? AngularVelocity[Axis] : LastRawRates[Axis];
		const double Scaled = InUse.TranslationScale * RawForce[Axis];
		Force[Axis] = (InUse.ForceLimit > 0.0) ? InUse.ForceLimit * FMath::Tanh(Scaled / InUse.ForceLimit) : Scaled;
		Rates[Axis] = InUse.RotationScale * RawRates[Axis];
		// The vehicle's own motion decides, before any scaling or limiting hides how far it jumped.
		bJumped = bJumped || !(FMath::Abs(RawForce[Axis] - LastRawForce[Axis]) <= ForceJump)
			|| !(FMath::Abs(RawRates[Axis] - LastRawRates[Axis]) <= RateJump);
	}
	// A bad delta time counts as none; a hitch moves the filters on only as far as the tick
	// before it did, so that the output carries on as it was going.
	const bool bGoodTime = FMath::IsFinite(DeltaSeconds) && DeltaSeconds > 0.0;
	const double Delta = bGoodTime ? (DeltaSeconds > HitchSeconds ? LastDelta : DeltaSeconds) : 0.0;
	LastDelta = Delta;
	if (!bPrimed || bJumped)
	{
		StartFrom(Force, Rates);
		// The platform carries on from where it was and eases into the new start.
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			FadeFrom[Axis] = LastOutput[Axis] - Pose[Axis];
		}
		FadeElapsed = 0.0;
	}
	else
	{
		RunFor(Delta, Force, Rates);
		FadeElapsed = FMath::Min(FadeElapsed + Delta, RestartFadeSeconds);
	}
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		LastForce[Axis] = Force[Axis];
		LastRates[Axis] = Rates[Axis];
		LastRawForce[Axis] = RawForce[Axis];
		LastRawRates[Axis] = RawRates[Axis];
	}
	double Out[6];
	Output(Carry * InternalRate, Out);
	const double Fade = 1.0 - VelomarMotion::Quintic(FadeElapsed / RestartFadeSeconds);
	const FVector PositionLimit = UAxisCommand::GetPositionLimit();
	const FVector RotationLimit = UAxisCommand::GetRotationLimit();
	const double Limits[6] = {PositionLimit.X, PositionLimit.Y, PositionLimit.Z, RotationLimit.X, RotationLimit.Y, RotationLimit.Z};
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		LastOutput[Axis] = VelomarMotion::WithinLimit(Out[Axis] + Fade * FadeFrom[Axis], Limits[Axis]);
	}
	OutMove = FVector(LastOutput[0], LastOutput[1], LastOutput[2]);
	OutRotate = FVector(LastOutput[3], LastOutput[4], LastOutput[5]);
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
	bHasPreviousVelocity = VelomarMotion::IsFiniteVector(Velocity);
	// Specific force: acceleration minus gravity, gravity pointing down the world's Z.
	const FVector WorldForce(Acceleration.X, Acceleration.Y, Acceleration.Z + VelomarMotion::Gravity);
	const FVector Force = VehicleRotation.UnrotateVector(WorldForce);
	// In the engine's frame an angular velocity along +Z yaws right, as FRotator's yaw does;
	// along +X it rolls left and along +Y it pitches nose down, against FRotator's roll and pitch.
	const FVector Spin = VehicleRotation.UnrotateVector(WorldAngularVelocity);
	Step(Force, FVector(-Spin.X, -Spin.Y, Spin.Z), DeltaSeconds, OutMove, OutRotate);
}

void FVelomarMotionCue::Reset()
{
	bFiltersMade = false;
	bPrimed = false;
	bHasPreviousVelocity = false;
	Carry = 0.0;
	LastDelta = 0.0;
	FadeElapsed = RestartFadeSeconds;
	for (int32 Axis = 0; Axis < 6; ++Axis)
	{
		Pose[Axis] = 0.0;
		PreviousPose[Axis] = 0.0;
		FadeFrom[Axis] = 0.0;
		LastOutput[Axis] = 0.0;
	}
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		LastForce[Axis] = 0.0;
		LastRates[Axis] = 0.0;
		LastRawForce[Axis] = 0.0;
		LastRawRates[Axis] = 0.0;
	}
	Tilt[0].Reset(0.0);
	Tilt[1].Reset(0.0);
}
