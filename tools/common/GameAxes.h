// The game's own axes (move and rotate, as passed to the plug-in) and the wire field that
// carries each: the one table that the decoder's readers, the live view and the demo share.
#pragma once

#include "VelomarCommonRig.h"

#include <array>
#include <cstddef>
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

	// The common rig's limits: the demo's, and what a raw motion text is read with on an axis
	// whose limit is not set.
	inline constexpr FGameLimits CommonRigLimits{
		{VelomarSixAxis::CommonRigPositionLimit[0], VelomarSixAxis::CommonRigPositionLimit[1], VelomarSixAxis::CommonRigPositionLimit[2]},
		{VelomarSixAxis::CommonRigRotationLimit[0], VelomarSixAxis::CommonRigRotationLimit[1], VelomarSixAxis::CommonRigRotationLimit[2]}};

	struct FGamePose
	{
		FVector3 Move;
		FVector3 Rotate;
	};

	struct FGameInput
	{
		std::string_view Name;
		std::string_view Unit;
		std::size_t WireField; // 0..5: x, y, z, u, v, w
	};

	// In the game's order: move X, Y, Z, then rotate X, Y, Z. x carries move.Y and y move.X;
	// u carries rotate.Y and v rotate.X.
	inline constexpr std::array<FGameInput, 6> GameInputs{{
		{"move.X", "mm", 1},
		{"move.Y", "mm", 0},
		{"move.Z", "mm", 2},
		{"rotate.X", "deg", 4},
		{"rotate.Y", "deg", 3},
		{"rotate.Z", "deg", 5},
	}};

	// The index into GameInputs of the input that wire field Field carries.
	constexpr std::size_t InputOfWireField(std::size_t Field)
	{
		std::size_t Input = 0;
		while (Input < GameInputs.size() && GameInputs[Input].WireField != Field)
		{
			++Input;
		}
		return Input;
	}

	// The index into GameInputs of the named input, or GameInputs.size().
	std::size_t FindGameInput(std::string_view Name);

	// Move and rotate as six numbers in GameInputs' order, and back.
	std::array<double, 6> Components(const FVector3& Move, const FVector3& Rotate);
	FGamePose FromComponents(const std::array<double, 6>& Values);

	FGamePose ToGamePose(const std::array<int, 6>& Axes, const FGameLimits& Limits);
}
