#include "VelomarMotion.h"

#include "PlatformState.h"

// A preset sets by name what it changes from the defaults (ModerateCueing): how much and how
// quickly it moves the rider. As in the defaults, its rotation scale is its translation scale
// and its tilt may speed up by twice its tilt rate each second.
FVelomarCueingParameters UVelomarMotion::GentleCueing()
{
	FVelomarCueingParameters Gentle;
	Gentle.TranslationScale = 0.3;
	Gentle.RotationScale = 0.3;
	Gentle.ForceLimit = 2.5;
	Gentle.TranslationFrequency = 3.0;
	Gentle.TiltRateLimit = 2.0;
	Gentle.TiltAccelerationLimit = 4.0;
	Gentle.RotationFrequency = 1.5;
	return Gentle;
}

FVelomarCueingParameters UVelomarMotion::ModerateCueing()
{
	return FVelomarCueingParameters();
}

FVelomarCueingParameters UVelomarMotion::AggressiveCueing()
{
	FVelomarCueingParameters Aggressive;
	Aggressive.TranslationScale = 0.8;
	Aggressive.RotationScale = 0.8;
	Aggressive.ForceLimit = 6.0;
	Aggressive.TranslationFrequency = 2.0;
	Aggressive.TiltRateLimit = 5.0;
	Aggressive.TiltAccelerationLimit = 10.0;
	Aggressive.RotationFrequency = 0.7;
	return Aggressive;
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
