#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "VelomarCueingParameters.h"
#include "VelomarMotionCue.h"
#include "VelomarMotionGuard.h"
#include "VelomarRigGeometry.h"
#include "VelomarMotion.generated.h"

// The motion nodes: three per tick, cue, guard, SetSendData. Keep one cue and one guard per
// rig in the actor that drives it, and call them from the game thread. Where the platform is
// lives in the module, one for the rig: a guard carries its parameters and drives the platform
// once EngageGuard has been called with it.

/** Motion nodes: cueing presets, the motion cue and the motion guard. */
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

	/** The safe pose for this tick, from where the platform is: within the limits, limited in speed and acceleration per real second,
	 * eased in and out, a bad number held. Should no motion be sent for half a second, the plug-in parks the platform itself. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void GuardMotion(
		UPARAM(ref) FVelomarMotionGuard& Guard, FVector Move, FVector Rotate, float DeltaSeconds, FVector& SafeMove, FVector& SafeRotate);

	/** Makes this guard the one that drives the platform, and eases from where the platform is into following the asked poses. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void EngageGuard(UPARAM(ref) FVelomarMotionGuard& Guard);

	/** Brakes, then eases back to neutral in ParkSeconds, or longer when the speed and acceleration limits need it, and stays there. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void ParkGuard(UPARAM(ref) FVelomarMotionGuard& Guard);

	/** Brakes, then eases back to neutral as quickly as EmergencyParkSeconds and the speed and acceleration limits allow; only
	 * EngageGuard moves the platform again. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void EmergencyParkGuard(UPARAM(ref) FVelomarMotionGuard& Guard);

	/** Whether the guard is at neutral and stays there. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Guard")
	static bool IsGuardParked(const FVelomarMotionGuard& Guard);

	/** Whether the guard follows the asked poses fully (engaging done). */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Guard")
	static bool IsGuardEngaged(const FVelomarMotionGuard& Guard);

	/** From now on keeps every pose within each leg's stroke less MarginMm (mm), scaling it towards neutral as little as needed. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Motion Guard")
	static void LimitGuardToWorkspace(UPARAM(ref) FVelomarMotionGuard& Guard, const FVelomarRigGeometry& Geometry, double MarginMm);

	/** How many steps the workspace limit has scaled a pose back. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Guard")
	static int32 GetGuardWorkspaceLimitedCount(const FVelomarMotionGuard& Guard);
};
