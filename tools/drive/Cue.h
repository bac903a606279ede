// velomar-drive cue: a vehicle recording played through the plug-in's motion cueing and
// motion guard to the rig, or to a CSV file of the poses in a dry run.
#pragma once

#include "CuePresets.h"
#include "MotionRun.h"

#include <array>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace Velomar
{
	// A recording's rows: time (s), specific force forward, right, up (m/s^2, 9.80665 up at
	// rest), roll, pitch, yaw rates (deg/s, as FRotator turns).
	inline constexpr const char* RecordingColumns = "time, force forward, force right, force up, roll rate, pitch rate, yaw rate";
	struct FRecordingInput
	{
		std::string_view Name;
		std::string_view Unit;
	};
	// The same columns after time, each named alone, as a plot labels them.
	inline constexpr std::array<FRecordingInput, 6> RecordingInputs{{
		{"force forward", "m/s²"},
		{"force right", "m/s²"},
		{"force up", "m/s²"},
		{"roll rate", "deg/s"},
		{"pitch rate", "deg/s"},
		{"yaw rate", "deg/s"},
	}};

	struct FCueOptions
	{
		std::string Preset = "moderate";
		// The preset fitted to the limits (FitCueingToLimits).
		bool bFit = false;
		// Set: write the poses here instead of sending.
		std::optional<std::string> DryRunPath;
		// Set, with a dry run: also a picture of it here (.svg or .html), titled with Recording.
		std::optional<std::string> PlotPath;
		// Set, with a dry run: the maneuver's figures as CSV here (ManeuverFigures.h).
		std::optional<std::string> FiguresPath;
		std::string Recording;
	};

	// Plays Recording; returns the exit code, as RunMotion does. The guard eases in at the start
	// and parks at the end, or as soon as Stop turns true.
	int RunCue(const FProfile& Recording, const FSenderOptions& Sender, double RateHz, const FCueOptions& Options, std::ostream& Out,
		std::ostream& Err, const std::atomic<bool>& Stop);
}
