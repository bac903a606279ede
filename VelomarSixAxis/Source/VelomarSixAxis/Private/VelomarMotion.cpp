#include "VelomarMotion.h"

#include "ParkWatch.h"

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
	VelomarSixAxis::FParkWatch& Watch = VelomarSixAxis::GetParkWatch();
	Watch.Resume(Guard);
	Guard.Step(Move, Rotate, DeltaSeconds, SafeMove, SafeRotate);
	Watch.Watch(Guard, Move, Rotate);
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

void UVelomarMotion::LimitGuardToWorkspace(FVelomarMotionGuard& Guard, const FVelomarRigGeometry& Geometry, const double MarginMm)
{
	Guard.LimitToWorkspace(Geometry, MarginMm);
}

int32 UVelomarMotion::GetGuardWorkspaceLimitedCount(const FVelomarMotionGuard& Guard)
{
	return Guard.GetWorkspaceLimitedCount();
}
