// velomar-drive's script language: one Blueprint call per line, by function name,
// with arguments in pin order or as Pin=value; "Sleep SECONDS"; '#' comments.
#pragma once

#include "BlueprintFunctions.h"
#include "UserError.h"

#include <optional>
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
}
