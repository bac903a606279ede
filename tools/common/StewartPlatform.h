// The plug-in's rig model in the tools' own types: the tools compute no leg of their own.
#pragma once

#include "GameAxes.h"
#include "VelomarRigModel.h"

#include <array>

namespace Velomar
{
	struct FLegState
	{
		std::array<double, 6> Lengths{};
		std::array<bool, 6> WithinStroke{};
		bool bReachable = true;
	};

	// The legs for a pose in the game's axes (move in mm, rotate in degrees, the pin's senses).
	FLegState LegsFor(const FVelomarRigModel& Rig, const FGamePose& Pose);
	FVelomarRigModel::FPlacement PlacementFor(const FVelomarRigModel& Rig, const FGamePose& Pose);
}
