// velomar-drive's script language: one Blueprint call per line, by function name,
// with arguments in pin order or as Pin=value; "Sleep SECONDS"; '#' comments.
#pragma once

#include "BlueprintFunctions.h"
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

	struct FScriptLine
	{
		int LineNumber;
		FStatement Statement;
	};

	// The whole script, checked before anything runs. Throws FUserError naming the first bad line.
	std::vector<FScriptLine> LoadScript(std::istream& Script);

	// Checks the whole script, then runs it: results to Out as "Function: true", messages to Err.
	// A script's SetSendData and ZarnUDPSender_SendStr go out as written, as a Blueprint's do; a
	// call that returns false, or Stop, ends the run. Before a sender is started again, and at
	// the end, the open platform is eased to neutral through the motion guard with the options' limits
	// from the last datagram it got, and a sender left open is closed. Returns the exit code.
	struct FScriptOptions
	{
		FVelomarGuardParameters Guard;
		// A StartUDPSender towards a broadcast address is refused before anything runs without it.
		bool bAllowBroadcast = false;
	};

	int RunScript(std::istream& Script, const FScriptOptions& Options, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);
}
