// The game's own axes (move and rotate, as passed to the plug-in) from the six wire
// fields, given the limits that the game set. x carries move.Y and y carries move.X;
// u carries rotate.Y and v carries rotate.X.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Velomar
{
	struct FVector3
	{
		double X = 0.0;
		double Y = 0.0;
		double Z = 0.0;
	};

	struct FGameLimits
	{
		FVector3 Position; // millimetres, as passed to SetPositionLimit
		FVector3 Rotation; // degrees, as passed to SetRotationLimit
	};

	struct FGamePose
	{
		FVector3 Move;
		FVector3 Rotate;
	};

	FGamePose ToGamePose(const std::array<int, 6>& Axes, const FGameLimits& Limits);

	// "X,Y,Z" as three finite numbers.
	std::optional<FVector3> ParseVector(std::string_view Text);
	// "PX,PY,PZ,RX,RY,RZ" as six finite numbers.
	std::optional<FGameLimits> ParseLimits(std::string_view Text);
	std::optional<double> ParseNumber(std::string_view Text);
}
