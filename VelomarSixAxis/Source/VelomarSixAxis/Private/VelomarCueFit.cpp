#include "VelomarCueFit.h"

#include "Math/UnrealMathUtility.h"
#include "VelomarMotionCue.h"
#include "VelomarMotionFilters.h"

namespace
{
	using VelomarMotion::FBiquad;

	// The slowest a second-order section's response dies away, per second.
	double SlowestDecay(const double Frequency, const double Damping)
	{
		return Damping >= 1.0 ? Frequency * (Damping - FMath::Sqrt(Damping * Damping - 1.0)) : Damping * Frequency;
	}

	// The farthest a unit force's step takes the translation (metres) and the tilt's force (m/s^2,
	// before the arcsine), from rest as it starts and from the settled state as it ends.
	struct FStepReach
	{
		double Translation = 0.0;
		double Tilt = 0.0;
	};

	FStepReach StepReach(const FVelomarCueingParameters& Parameters)
	{
		const double Rate = FVelomarMotionCue::InternalRate;
		FBiquad Return = FBiquad::HighPass1(Parameters.ReturnFrequency, Rate);
		FBiquad Position = FBiquad::HighPass2TwiceIntegrated(Parameters.TranslationFrequency, Parameters.TranslationDamping, Rate);
		FBiquad Tilt = FBiquad::LowPass2(Parameters.TiltFrequency, Parameters.TiltDamping, Rate);
		// Where a force held for ever leaves each: a release starts from there.
		const double Settled = Return.DcGain() * Position.DcGain();
		const double TiltSettled = Tilt.DcGain();
		// Long enough for the slowest part to die away to a millionth, and no longer than two minutes.
		double Slowest = FMath::Min(SlowestDecay(Parameters.TranslationFrequency, Parameters.TranslationDamping),
			SlowestDecay(Parameters.TiltFrequency, Parameters.TiltDamping));
		Slowest = Parameters.ReturnFrequency > 0.0 ? FMath::Min(Slowest, Parameters.ReturnFrequency) : Slowest;
		const double Seconds = FMath::Clamp(14.0 / FMath::Max(Slowest, 1e-3), 1.0, 120.0);
		FStepReach Reach;
		Reach.Translation = FMath::Abs(Settled);
		Reach.Tilt = FMath::Abs(TiltSettled);
		const int32 Steps = static_cast<int32>(Seconds * Rate) + 1;
		for (int32 Step = 0; Step < Steps; ++Step)
		{
			const double Moved = Position.Step(Return.Step(1.0));
			const double Tilted = Tilt.Step(1.0);
			Reach.Translation = FMath::Max(Reach.Translation, FMath::Max(FMath::Abs(Moved), FMath::Abs(Settled - Moved)));
			Reach.Tilt = FMath::Max(Reach.Tilt, FMath::Max(FMath::Abs(Tilted), FMath::Abs(TiltSettled - Tilted)));
		}
		return Reach;
	}
}

// The Blueprint node: by-value vectors as the graph passes them.
// NOLINTBEGIN(performance-unnecessary-value-param)
FVelomarCueingParameters UVelomarCueFit::FitCueingToLimits(
	const FVelomarCueingParameters& Parameters, const FVector PositionLimit, const FVector RotationLimit)
{
	FVelomarCueingParameters Fitted = FVelomarMotionCue::CheckedParameters(Parameters);
	// Without a force limit no force is the largest: there is nothing to fit to.
	if (!(Fitted.ForceLimit > 0.0))
	{
		return Fitted;
	}
	const FStepReach Reach = StepReach(Fitted);
	double Scale = 1.0;
	// An axis whose limit is zero is held at neutral whatever the cue asks.
	const double Positions[3] = {PositionLimit.X, PositionLimit.Y, PositionLimit.Z};
	for (const double Limit : Positions)
	{
		const double Room = FitPositionFraction * FMath::Abs(Limit) / 1000.0;
		if (Room > 0.0 && Reach.Translation > 0.0)
		{
			Scale = FMath::Min(Scale, Room / (Fitted.ForceLimit * Reach.Translation));
		}
	}
	// The tilt's target is asin(force / g), within the tighter of the pitch and roll limits.
	const double Rotations[2] = {RotationLimit.X, RotationLimit.Y};
	for (const double Limit : Rotations)
	{
		const double Degrees = FMath::Abs(Limit);
		if (Degrees > 0.0 && Degrees < 90.0 && Reach.Tilt > 0.0)
		{
			const double Force = VelomarMotion::Gravity * FMath::Sin(FMath::DegreesToRadians(Degrees));
			Scale = FMath::Min(Scale, Force / (Fitted.ForceLimit * Reach.Tilt));
		}
	}
	Fitted.TranslationScale *= Scale;
	Fitted.ForceLimit *= Scale;
	return Fitted;
}
// NOLINTEND(performance-unnecessary-value-param)
