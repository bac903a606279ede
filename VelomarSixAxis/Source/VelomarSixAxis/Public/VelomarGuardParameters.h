#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "VelomarGuardParameters.generated.h"

// The motion guard's limits. A value that is no number, infinite, zero or negative (zero is
// allowed for the times), or a time over LongestEaseSeconds, is replaced by its default, with
// one warning in the log.
USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarGuardParameters
{
	GENERATED_BODY()

	// A longer ease would leave the platform deflected for as good as ever.
	static constexpr double LongestEaseSeconds = 60.0;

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

	/** Seconds to ease back to neutral when parked; longer when the speed and acceleration limits need it. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	double ParkSeconds = 3.0;

	/** Seconds to ease back to neutral in an emergency; never faster than the speed and acceleration limits allow (0: as fast as they
	 * allow). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	double EmergencyParkSeconds = 1.0;
};
