#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "VelomarCueingParameters.generated.h"

// How a vehicle's motion becomes platform motion. A value that would make a filter unstable or
// meaningless (NaN, infinite, negative, or zero where a rate must be positive) is replaced by
// its default, with a warning in the log.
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
