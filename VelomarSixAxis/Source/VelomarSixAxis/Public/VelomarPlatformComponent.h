#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "VelomarCueingParameters.h"
#include "VelomarGuardParameters.h"
#include "VelomarMotionCue.h"
#include "VelomarMotionGuard.h"
#include "VelomarRigGeometry.h"
#include "VelomarPlatformComponent.generated.h"

// The rig in one component: each frame after physics, the owner's motion (as CueFromActor takes it)
// through its cue and the module's guard, sent. BeginPlay starts the sender, or shares one open to
// the same address; the first component to begin play on it drives the platform, and any other
// sends nothing and says so. However play ends (a pause, the actor destroyed or streamed out, the
// end of Play In Editor), the module parks the platform from its core ticker, and the sender the
// components opened closes once the platform is home and no component uses it. The properties are
// read at BeginPlay.

/** A six-axis motion platform driven by this actor's motion: set the rig's address and limits, and press Play. */
UCLASS(ClassGroup = (VelomarSixAxis), meta = (BlueprintSpawnableComponent, DisplayName = "Velomar Platform"))
class VELOMARSIXAXIS_API UVelomarPlatformComponent : public UActorComponent
{
	GENERATED_BODY()

public:
	UVelomarPlatformComponent();

	/** The rig controller's IPv4 address; the IP configuration file's RemoteIP, where it names one, comes first. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Address")
	FString RemoteIP;

	/** The rig controller's UDP port, 1 to 65535; the IP configuration file's RemotePort, where it names one, comes first. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Address")
	int32 RemotePort;

	/** The IP configuration file, relative to the project's Content folder (lines RemoteIP:... and RemotePort:...); empty for none. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Address")
	FString IPConfig;

	/** How far each move axis may go from neutral, mm (X, Y, Z): full stroke on the wire. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Limits")
	FVector PositionLimit;

	/** How far each rotate axis may turn from neutral, degrees (X, Y, Z): full stroke on the wire. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Limits")
	FVector RotationLimit;

	/** The cueing preset by name (Gentle, Moderate, Aggressive), or Own for the Cueing Parameters below. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Cueing", meta = (GetOptions = "GetCueingPresetNames"))
	FName CueingPreset;

	/** The cueing's own parameters (units in each field's tooltip), used when the preset is Own. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Cueing")
	FVelomarCueingParameters CueingParameters;

	/** Scales the cueing's translation and tilt down, as FitCueingToLimits does, until it keeps within the limits above. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Cueing")
	bool bFitCueingToLimits;

	/** The guard's speed (mm/s, deg/s), acceleration (mm/s^2, deg/s^2) and ease (s) limits. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Guard")
	FVelomarGuardParameters GuardParameters;

	/** Keeps every pose within each leg's stroke less the workspace margin, for the rig geometry below. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Rig")
	bool bLimitToWorkspace;

	/** The rig's joints, neutral height and stroke, mm and degrees: the workspace limit's and the tightest leg margin's. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Rig")
	FVelomarRigGeometry RigGeometry;

	/** Travel each leg keeps to spare at the ends of its stroke under the workspace limit, mm. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform|Rig", meta = (EditCondition = "bLimitToWorkspace"))
	double WorkspaceMarginMm;

	/** Eases the platform in from neutral as play begins; off, it stays parked until Engage. */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform")
	bool bEngageAtBeginPlay;

	/** Off, the component opens no sender and sends nothing (a menu level, say). */
	UPROPERTY(EditAnywhere, BlueprintReadOnly, Category = "Velomar|Platform")
	bool bSendMotion;

	/** Eases the platform from where it is into following this actor's motion, over the guard's Engage Seconds (s). */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Platform")
	void Engage();

	/** Brakes, then eases the platform back to neutral in the guard's Park Seconds (s), or longer when its limits need it. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Platform")
	void Park();

	/** Brakes, then eases the platform back to neutral as quickly as the guard's Emergency Park Seconds (s) and limits allow. */
	UFUNCTION(BlueprintCallable, Category = "Velomar|Platform")
	void EmergencyPark();

	/** Whether the platform is at neutral and stays there until Engage. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Platform")
	bool IsParked() const;

	/** Whether this component drives the platform and follows the motion fully (engaging done). */
	UFUNCTION(BlueprintPure, Category = "Velomar|Platform")
	bool IsEngaged() const;

	/** The pose this component last sent: move in mm and rotate in degrees (zero before any). */
	UFUNCTION(BlueprintPure, Category = "Velomar|Platform")
	void GetLastPose(FVector& Move, FVector& Rotate) const;

	/** The least travel any leg of the rig geometry has left at the last pose sent, mm: negative beyond its stroke. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Platform")
	double GetTightestLegMargin() const;

	// The names Cueing Preset offers in the editor.
	UFUNCTION()
	static TArray<FName> GetCueingPresetNames();

	void BeginPlay() override;
	void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
	void TickComponent(float DeltaTime, enum ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

private:
	// Opens the sender or shares it, and becomes the platform's driver if nobody is; false when it may not send.
	bool TakeSender();
	void TakeDriving();
	FVelomarCueingParameters ChosenCueing() const;
	// The owner's angular velocity in the world frame, deg/s: its root's physics, else its change of rotation.
	FVector OwnerAngularVelocity(const FRotator& Rotation, float DeltaTime);
	bool IsDriving() const;

	FVelomarMotionCue Cue;
	FVelomarMotionGuard Guard;
	FVector LastMove = FVector(0.0, 0.0, 0.0);
	FVector LastRotate = FVector(0.0, 0.0, 0.0);
	FRotator PreviousRotation;
	bool bHasPreviousRotation = false;
	bool bUsesSender = false;
};
