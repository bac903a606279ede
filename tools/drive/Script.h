// velomar-drive's script language: one Blueprint call per line, by function name,
// with arguments in pin order or as Pin=value; "Sleep SECONDS"; '#' comments.
#pragma once

#include "BlueprintFunctions.h"
#include "Pacing.h"
#include "UserError.h"
#include "VelomarGuardParameters.h"

#include <atomic>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace Velomar
{
	// A day: the longest Sleep or wave, long enough for any soak, short enough that a duration
	// cannot overflow.
	inline constexpr double LongestSeconds = 86400.0;

	struct FCallStatement
	{
		const FBlueprintFunction* Function;
		std::vector<FPinValue> Args;
	};

	struct FSleepStatement
	{
		double Seconds;
	};

	using FStatement = std::variant<FCallStatement, FSleepStatement>;

	// Nothing for a blank or comment line. Throws FUserError naming the line for an unknown
	// function or pin, a malformed value, too many arguments or an unclosed quote.
	std::optional<FStatement> ParseScriptLine(const std::string& Line, int LineNumber);

	struct FScriptOptions
	{
		FVelomarGuardParameters Guard;
		// Without it, a StartUDPSender towards a broadcast or multicast address or 0.0.0.0 (its pins
		// and IP configuration file together) is refused: before anything runs, and as it starts.
		bool bAllowBroadcast = false;
		// What the eases home are paced by.
		FDriveClock Clock;
	};

	int RunScript(std::istream& Script, const FScriptOptions& Options, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);
}
