#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "VelomarRigGeometry.h"
#include "VelomarRig.generated.h"

// The rig's legs for a pose in the SetSendData pin's senses (move in mm, rotate in degrees),
// from its geometry: for a game to keep its motion within what the platform can reach.

/** Rig nodes: leg lengths, reach and the tightest leg of a pose. */
UCLASS()
class VELOMARSIXAXIS_API UVelomarRig : public UObject
{
	GENERATED_BODY()

public:
	/** What makes the geometry no rig, naming the field; empty when it describes one. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Rig")
	static FString RigProblem(const FVelomarRigGeometry& Geometry);

	/** Each leg's length for the pose, mm, leg 1's first; empty when the geometry describes no rig. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Rig")
	static TArray<double> LegLengths(const FVelomarRigGeometry& Geometry, const FVector& Move, const FVector& Rotate);

	/** Whether every leg reaches the pose with MarginMm of its stroke to spare; false for no rig, or a value not finite. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Rig")
	static bool IsPoseReachable(const FVelomarRigGeometry& Geometry, const FVector& Move, const FVector& Rotate, double MarginMm = 0.0);

	/** The least travel any leg has left before the end of its stroke for the pose, mm: negative beyond it. */
	UFUNCTION(BlueprintPure, Category = "Velomar|Rig")
	static double TightestLegMargin(const FVelomarRigGeometry& Geometry, const FVector& Move, const FVector& Rotate);
};
