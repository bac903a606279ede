// Checks that both tools' command lines share.
#pragma once

#include "GameAxes.h"
#include "UserText.h"

#include <CLI/CLI.hpp>

namespace Velomar
{
	// CLI11's ranges let NaN through (every comparison with it is false), and its number
	// parsing takes "inf": a number option is checked finite first, then against its range.
	inline CLI::Validator FiniteNumber()
	{
		return CLI::Validator(
			[](const std::string& Text) { return ParseNumber(Text) ? std::string() : "a finite number is needed, not '" + Printable(Text) + "'"; },
			"FINITE");
	}
}
