#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "VelomarMotionFilters.h"
#include "VelomarMotion.generated.h"

// Motion cueing (the classical washout) turns a vehicle's motion into platform poses, and the
// motion guard makes any pose safe to send: three nodes per tick, cue, guard, SetSendData.
// Keep one cue and one guard per rig in the actor that drives it, and call them from the game
// thread. Units: mm and degrees out, as SetSendData takes them.

USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarCueingParameters
{
	GENERATED_BODY()

	/** Gain on the vehicle's specific force before anything else (1 is one to one). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double TranslationScale = 0.5;

	/** The scaled force is limited softly (tanh) to this magnitude, m/s^2. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double ForceLimit = 4.0;

	/** Natural frequency of the translational second-order high-pass, rad/s: higher returns sooner and moves less. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double TranslationFrequency = 2.5;

	/** Damping ratio of the translational high-pass (1: no overshoot). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double TranslationDamping = 1.0;

	/** Break frequency of the first-order high-pass that brings a sustained acceleration back to neutral, rad/s; 0 leaves it out. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double ReturnFrequency = 0.5;

	/** Natural frequency of the tilt coordination low-pass on surge and sway force, rad/s. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double TiltFrequency = 5.0;

	/** Damping ratio of the tilt low-pass. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double TiltDamping = 1.0;

	/** Fastest tilt, deg/s: near the threshold at which a rider feels rotation, so that tilt is felt as acceleration. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double TiltRateLimit = 3.0;

	/** Largest change of the tilt rate, deg/s^2. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double TiltAccelerationLimit = 6.0;

	/** Gain on the vehicle's roll, pitch and yaw rates. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double RotationScale = 0.5;

	/** Natural frequency of the rotational second-order high-pass, rad/s. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double RotationFrequency = 1.0;

	/** Damping ratio of the rotational high-pass. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	double RotationDamping = 1.0;
};

USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarMotionCue
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Cueing")
	FVelomarCueingParameters Parameters;

	// The filters run at this rate; a tick's time is worked off in steps of its period.
	static constexpr double InternalRate = 500.0;
	// A tick longer than this, or an input that jumps further, is a hitch or a teleport: the
	// filters start again from the new input instead of answering it with a spike.
	static constexpr double HitchSeconds = 0.25;
	static constexpr double ForceJump = 30.0;
	static constexpr double RateJump = 360.0;

	// SpecificForce: the vehicle's acceleration minus gravity, m/s^2, along its forward, right
	// and up axes (at rest: 0, 0, 9.80665). AngularVelocity: its roll, pitch and yaw rates,
	// deg/s, in the senses of FRotator. Out: within the limits set on UAxisCommand.
	void Step(const FVector& SpecificForce, const FVector& AngularVelocity, double DeltaSeconds, FVector& OutMove, FVector& OutRotate);
	// The same from what any actor reports: velocity in cm/s and angular velocity in deg/s in
	// the world frame (GetVelocity, GetPhysicsAngularVelocityInDegrees), and its rotation.
	void StepFromActor(const FVector& Velocity, const FRotator& Rotation, const FVector& WorldAngularVelocity, double DeltaSeconds,
		FVector& OutMove, FVector& OutRotate);
	// Back to neutral at once, filters empty; the next step starts from its input.
	void Reset();

private:
	void Build();
	void StartFrom(const double (&Force)[3], const double (&Rates)[3]);
	void Advance(const double (&Force)[3], const double (&Rates)[3]);

	// The parameters the filters were made from, and those in use (a bad value replaced).
	FVelomarCueingParameters Built;
	FVelomarCueingParameters Active;
	bool bBuilt = false;
	bool bPrimed = false;
	double Carry = 0.0;
	double LastForce[3] = {0.0, 0.0, 0.0};
	double LastRates[3] = {0.0, 0.0, 0.0};
	VelomarMotion::FBiquad Return[3];
	VelomarMotion::FBiquad Position[3];
	VelomarMotion::FBiquad TiltLowPass[2];
	VelomarMotion::FRateLimiter Tilt[2];
	VelomarMotion::FBiquad Rotation[3];
	double Move[3] = {0.0, 0.0, 0.0};
	double Rotate[3] = {0.0, 0.0, 0.0};
	FVector PreviousVelocity = FVector(0.0, 0.0, 0.0);
	bool bHasPreviousVelocity = false;
};

enum class EVelomarGuardState : uint8
{
	Parked,
	Engaging,
	Engaged,
	Parking,
};

USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarGuardParameters
{
	GENERATED_BODY()

	/** Fastest movement of each move axis, mm/s. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	FVector MaxSpeed = FVector(100.0, 100.0, 100.0);

	/** Largest change of each move axis's speed, mm/s^2. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	FVector MaxAcceleration = FVector(1000.0, 1000.0, 1000.0);

	/** Fastest turn of each rotate axis, deg/s. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	FVector MaxAngularSpeed = FVector(20.0, 20.0, 20.0);

	/** Largest change of each rotate axis's speed, deg/s^2. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	FVector MaxAngularAcceleration = FVector(200.0, 200.0, 200.0);

	/** Seconds to ease in from neutral when engaged. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	double EngageSeconds = 3.0;

	/** Seconds to ease back to neutral when parked. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	double ParkSeconds = 3.0;

	/** Seconds to ease back to neutral in an emergency: short, but still smooth. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	double EmergencyParkSeconds = 1.0;
};

USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarMotionGuard
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	FVelomarGuardParameters Parameters;

	// A tick longer than this moves the guard only this far, so that a hitch never jumps.
	static constexpr double MaxStepSeconds = 0.1;

	// The safe pose for this tick, from the asked one; one every tick, whatever the game does.
	void Step(const FVector& Move, const FVector& Rotate, double DeltaSeconds, FVector& OutMove, FVector& OutRotate);
	void Engage();
	void Park();
	void EmergencyPark();
	EVelomarGuardState GetState() const { return State; }
	// Asked poses with a NaN or an infinite component, and bad delta times: each held the last good pose.
	int32 GetRejectedInputCount() const { return RejectedInputs; }

private:
	void StartParking(double Seconds);

	EVelomarGuardState State = EVelomarGuardState::Parked;
	double Elapsed = 0.0;
	double ParkDuration = 0.0;
	// A park asked for while moving first brakes to a stop at the guard's acceleration; the
	// quintic then starts from rest at ParkFrom.
	bool bParkBraking = false;
	double ParkFrom[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	double LastGood[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	// Each axis's target of the last step, for how fast the target moves; none yet just after
	// engaging or parking.
	double LastTarget[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	bool bHasLastTarget = false;
	VelomarMotion::FRateLimiter Axes[6];
	int32 RejectedInputs = 0;
};

/**
 *
 */
UCLASS()
class VELOMARSIXAXIS_API UVelomarMotion : public UObject
{
	GENERATED_BODY()

public:
	/** Small motion and slow tilt: for a first ride, or a rider who tires easily. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Cueing")
	static FVelomarCueingParameters GentleCueing();

	/** The defaults: for most driving games. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Cueing")
	static FVelomarCueingParameters ModerateCueing();

	/** Large motion and quick tilt: for racing, where every kerb should be felt. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Cueing")
	static FVelomarCueingParameters AggressiveCueing();

	/** One tick of motion cueing from a vehicle actor: its velocity (cm/s), rotation and angular velocity (deg/s), all in the world frame.
	 */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Cueing")
	static void CueFromActor(UPARAM(ref) FVelomarMotionCue& Cue, FVector Velocity, FRotator Rotation, FVector AngularVelocity,
		float DeltaSeconds, FVector& Move, FVector& Rotate);

	/** One tick of motion cueing from the vehicle's specific force (m/s^2) and roll, pitch and yaw rates (deg/s) in its own frame. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Cueing")
	static void CueMotion(UPARAM(ref) FVelomarMotionCue& Cue, FVector SpecificForce, FVector AngularVelocity, float DeltaSeconds,
		FVector& Move, FVector& Rotate);

	/** Empties the cue's filters; its next tick starts from neutral. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Cueing")
	static void ResetCue(UPARAM(ref) FVelomarMotionCue& Cue);

	/** The safe pose for this tick: limited in speed and acceleration, eased in and out, a bad number held. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void GuardMotion(
		UPARAM(ref) FVelomarMotionGuard& Guard, FVector Move, FVector Rotate, float DeltaSeconds, FVector& SafeMove, FVector& SafeRotate);

	/** Eases from neutral into following the asked poses. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void EngageGuard(UPARAM(ref) FVelomarMotionGuard& Guard);

	/** Eases back to neutral and stays there. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void ParkGuard(UPARAM(ref) FVelomarMotionGuard& Guard);

	/** Eases back to neutral in the emergency time. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void EmergencyParkGuard(UPARAM(ref) FVelomarMotionGuard& Guard);

	/** Whether the guard is at neutral and stays there. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Guard")
	static bool IsGuardParked(const FVelomarMotionGuard& Guard);

	/** Whether the guard follows the asked poses fully (engaging done). */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Guard")
	static bool IsGuardEngaged(const FVelomarMotionGuard& Guard);
};
