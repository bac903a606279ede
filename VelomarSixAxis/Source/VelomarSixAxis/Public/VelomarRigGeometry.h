#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "VelomarRigGeometry.generated.h"

// A six-legged platform as its builder measures it: two circles of joints, leg N joining base
// joint N to platform joint N. The defaults describe a common rig. Angles are counted in the
// base's frame: 0 ahead, 90 to the left.
USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarRigGeometry
{
	GENERATED_BODY()

	/** Radius of the circle through the six base joints, mm. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Rig")
	double BaseRadius = 500.0;

	/** Radius of the circle through the six platform joints, mm. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Rig")
	double PlatformRadius = 400.0;

	/** Each base joint's angle on its circle, degrees (0 ahead, 90 to the left); six, leg 1's first. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Rig")
	TArray<double> BaseAngles = {-15.0, 15.0, 105.0, 135.0, 225.0, 255.0};

	/** Each platform joint's angle on its circle, degrees (0 ahead, 90 to the left); six, leg 1's first. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Rig")
	TArray<double> PlatformAngles = {-45.0, 45.0, 75.0, 165.0, 195.0, 285.0};

	/** Height of the platform's joints above the base's at neutral, mm. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Rig")
	double NeutralHeight = 600.0;

	/** Each leg's travel, mm, centred on its length at neutral. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Rig")
	double Stroke = 200.0;
};
