#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "VelomarCueingParameters.h"
#include "VelomarCueFit.generated.h"

// A preset fitted to the rig it drives: the translation and the tilt scaled down together
// (TranslationScale and ForceLimit by one factor, which scales the whole force path) until a
// sustained force as large as the cue lets through, the preset's ForceLimit, keeps every move
// axis within FitPositionFraction of its limit, whether it starts (a step) or ends after long
// (a release), and the tilt it asks within the rotation limit. Worked out by running the cue's
// own filters for the force's step, in about a tenth of a millisecond: call it at BeginPlay, not
// every tick. A preset the rig holds already comes back as it was, never scaled up.

/** Motion cueing fitted to a rig's limits. */
UCLASS()
class VELOMARSIXAXIS_API UVelomarCueFit : public UObject
{
	GENERATED_BODY()

public:
	static constexpr double FitPositionFraction = 0.9;

	/** The preset with its translation and tilt scaled so that a sustained force of its own ForceLimit, starting or ending, keeps every
	 * move axis within 90 % of PositionLimit (mm) and the tilt within RotationLimit (deg). */
	UFUNCTION(BlueprintPure, Category = "Velomar|Motion Cueing")
	static FVelomarCueingParameters FitCueingToLimits(
		const FVelomarCueingParameters& Parameters, FVector PositionLimit, FVector RotationLimit);
};
