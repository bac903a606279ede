// A world's settings: its time dilation and the bounds of a frame's delta.
#pragma once

#include "CoreMinimal.h"

class AWorldSettings
{
public:
	float TimeDilation = 1.0f;
	float MinGlobalTimeDilation = 0.0001f;
	float MaxGlobalTimeDilation = 20.0f;
	float MinUndilatedFrameTime = 0.0005f;
	float MaxUndilatedFrameTime = 0.4f;

	virtual ~AWorldSettings() = default;
	virtual float GetEffectiveTimeDilation() const { return TimeDilation; }
	// Clamped to the global bounds; returns the dilation set.
	virtual float SetTimeDilation(float NewTimeDilation);
	// A dilated delta clamped to the undilated frame bounds, dilated alike.
	virtual float FixupDeltaSeconds(float DeltaSeconds, float RealDeltaSeconds);
};
