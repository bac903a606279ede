// The cueing presets by name: the platform component's Cueing Preset and the host tools' presets.
#pragma once

#include "CoreMinimal.h"
#include "VelomarCueingParameters.h"
#include "VelomarMotion.h"

struct FVelomarCueingPreset
{
	const TCHAR* Name;
	FVelomarCueingParameters (*Make)();
};

// From the gentlest to the most aggressive, as the tools list them.
inline constexpr FVelomarCueingPreset VelomarCueingPresets[] = {
	{TEXT("Gentle"), &UVelomarMotion::GentleCueing},
	{TEXT("Moderate"), &UVelomarMotion::ModerateCueing},
	{TEXT("Aggressive"), &UVelomarMotion::AggressiveCueing},
};
