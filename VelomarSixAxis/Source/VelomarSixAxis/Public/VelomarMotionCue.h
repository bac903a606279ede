#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "VelomarCueingParameters.h"
#include "VelomarMotionFilters.h"
#include "VelomarMotionCue.generated.h"

// Motion cueing, the classical washout: a vehicle's specific force and rates in, a platform
// pose (mm, degrees, as SetSendData takes them) out, within the limits set on UAxisCommand.
// Keep one per rig in the actor that drives it and step it every tick from the game thread.
USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarMotionCue
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	FVelomarCueingParameters Parameters;

	// The filters run at this rate. A tick's output is interpolated between their last two
	// steps, so it is as smooth at 144 Hz as at 60, two milliseconds behind the tick.
	static constexpr double InternalRate = 500.0;
	// A tick longer than this is a hitch: the filters advance only as far as in the tick before.
	static constexpr double HitchSeconds = 0.25;
	// A vehicle whose specific force (m/s^2) or rates (deg/s) jump further than this in one
	// tick was teleported or respawned: the filters start again from the new motion.
	static constexpr double ForceJump = 30.0;
	static constexpr double RateJump = 360.0;
	// After a start again (a teleport, new parameters) the old output fades into the new over
	// this time, so the platform never jumps.
	static constexpr double RestartFadeSeconds = 1.0;

	// SpecificForce: the vehicle's acceleration minus gravity, m/s^2, along its forward, right
	// and up axes (at rest: 0, 0, 9.80665). AngularVelocity: its roll, pitch and yaw rates,
	// deg/s, in the senses of FRotator (roll right, pitch nose up, yaw right). A bad delta
	// time counts as none.
	void Step(const FVector& SpecificForce, const FVector& AngularVelocity, double DeltaSeconds, FVector& OutMove, FVector& OutRotate);
	// The same from what any actor reports: velocity in cm/s and angular velocity in deg/s in
	// the world frame (GetVelocity, GetPhysicsAngularVelocityInDegrees), and its rotation.
	void StepFromActor(const FVector& Velocity, const FRotator& Rotation, const FVector& WorldAngularVelocity, double DeltaSeconds,
		FVector& OutMove, FVector& OutRotate);
	// Back to neutral at once, filters empty; the next step starts from its input.
	void Reset();
	// Native only: the parameters as a cue runs them, each bad value replaced by its default
	// with a warning in the log.
	static FVelomarCueingParameters CheckedParameters(const FVelomarCueingParameters& Asked);

private:
	void UseParameters();
	void StartFrom(const double (&Force)[3], const double (&Rates)[3]);
	void Advance(const double (&Force)[3], const double (&Rates)[3]);
	void RunFor(double Seconds, const double (&Force)[3], const double (&Rates)[3]);
	// The pose between the filters' last two steps, at Fraction of a step past the older one.
	void Output(double Fraction, double (&OutPose)[6]) const;

	// The parameters as given, to notice a change, and as used (a bad value replaced).
	FVelomarCueingParameters Given;
	FVelomarCueingParameters InUse;
	bool bFiltersMade = false;
	bool bPrimed = false;
	// Time past the filters' last step.
	double Carry = 0.0;
	// The time the last tick advanced the filters.
	double LastDelta = 0.0;
	double LastForce[3] = {0.0, 0.0, 0.0};
	double LastRates[3] = {0.0, 0.0, 0.0};
	double LastRawForce[3] = {0.0, 0.0, 0.0};
	double LastRawRates[3] = {0.0, 0.0, 0.0};
	VelomarMotion::FBiquad Return[3];
	VelomarMotion::FBiquad Position[3];
	VelomarMotion::FBiquad TiltLowPass[2];
	VelomarMotion::FRateLimiter Tilt[2];
	VelomarMotion::FBiquad Rotation[3];
	// The filters' pose (move mm, rotate degrees) at their last step and the one before.
	double Pose[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	double PreviousPose[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	// What the output was above the filters' own when they started again, fading out.
	double FadeFrom[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	double FadeElapsed = RestartFadeSeconds;
	double LastOutput[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	FVector PreviousVelocity = FVector(0.0, 0.0, 0.0);
	bool bHasPreviousVelocity = false;
};
