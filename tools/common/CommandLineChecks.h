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

	// CLI11's PositiveNumber names the largest double, 309 digits, as its bound: this says it plainly.
	inline CLI::Validator MoreThanZero()
	{
		return CLI::Validator(
			[](const std::string& Text) {
				const std::optional<double> Number = ParseNumber(Text);
				return Number && *Number > 0.0 ? std::string() : "a number more than 0 is needed, not '" + Printable(Text) + "'";
			},
			"POSITIVE");
	}
}
