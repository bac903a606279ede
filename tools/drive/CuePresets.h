// The cueing parameters a tool runs with: a preset by name, or a file of one's own.
#pragma once

#include "GameAxes.h"
#include "VelomarCueingParameters.h"

#include <atomic>
#include <string>

namespace Velomar
{
	// The presets' names as a sentence says them: "gentle, moderate or aggressive".
	std::string CueingPresetNames();

	bool IsCueingPreset(const std::string& Name);
	// The named preset; the command line has checked the name.
	FVelomarCueingParameters CueingPreset(const std::string& Name);

	// A JSON object of any of the parameters by their field names ("TranslationScale": 0.4, ...);
	// a field left out keeps the moderate preset's value. Throws FUserError naming an unknown
	// field or one that is not a number.
	FVelomarCueingParameters LoadCueingParameters(const std::string& Path, const std::atomic<bool>& Stop);

	// The plug-in's FitCueingToLimits for the rig's limits, and what it changed, in words.
	FVelomarCueingParameters FittedToLimits(const FVelomarCueingParameters& Parameters, const FGameLimits& Limits);
	std::string DescribeFit(const FVelomarCueingParameters& Given, const FVelomarCueingParameters& Fitted);
}
