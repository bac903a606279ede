// Numbers as users write them on a command line, in a script or in a file's row: finite,
// with a point for decimals, spaces around them and a leading + allowed.
#pragma once

#include "GameAxes.h"

#include <array>
#include <optional>
#include <string_view>

namespace Velomar
{
	std::optional<double> ParseNumber(std::string_view Text);
	// "A,B" as two finite numbers.
	std::optional<std::array<double, 2>> ParsePair(std::string_view Text);
	// "X,Y,Z" as three finite numbers.
	std::optional<FVector3> ParseVector(std::string_view Text);
	// "PX,PY,PZ,RX,RY,RZ" as six finite numbers.
	std::optional<FGameLimits> ParseLimits(std::string_view Text);
}
