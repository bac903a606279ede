#include "VelomarMotion.h"

#include "PlatformState.h"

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
	VelomarSixAxis::GetPlatform().Step(Guard, Move, Rotate, DeltaSeconds, SafeMove, SafeRotate);
}
// NOLINTEND(performance-unnecessary-value-param)

void UVelomarMotion::ResetCue(FVelomarMotionCue& Cue)
{
	Cue.Reset();
}

// The guard a graph holds carries the parameters and who asks; the platform's state, which
// every guard and every path shares, is the module's.
void UVelomarMotion::EngageGuard(FVelomarMotionGuard& Guard)
{
	VelomarSixAxis::GetPlatform().Engage(Guard);
}

void UVelomarMotion::ParkGuard(FVelomarMotionGuard& Guard)
{
	VelomarSixAxis::GetPlatform().Park(Guard, false);
}

void UVelomarMotion::EmergencyParkGuard(FVelomarMotionGuard& Guard)
{
	VelomarSixAxis::GetPlatform().Park(Guard, true);
}

bool UVelomarMotion::IsGuardParked(const FVelomarMotionGuard&)
{
	return VelomarSixAxis::GetPlatform().IsParked();
}

bool UVelomarMotion::IsGuardEngaged(const FVelomarMotionGuard& Guard)
{
	return VelomarSixAxis::GetPlatform().IsEngagedBy(Guard);
}

void UVelomarMotion::LimitGuardToWorkspace(FVelomarMotionGuard&, const FVelomarRigGeometry& Geometry, const double MarginMm)
{
	VelomarSixAxis::GetPlatform().LimitToWorkspace(Geometry, MarginMm);
}

int32 UVelomarMotion::GetGuardWorkspaceLimitedCount(const FVelomarMotionGuard&)
{
	return VelomarSixAxis::GetPlatform().GetWorkspaceLimitedCount();
}
