// A rig's geometry file, and the plug-in's rig model in the tools' own types: the tools
// compute no leg of their own.
#pragma once

#include "GameAxes.h"
#include "VelomarRigGeometry.h"
#include "VelomarRigModel.h"

#include <array>
#include <atomic>
#include <string>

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

	// A geometry file's keys and the field of FVelomarRigGeometry each sets, in the README's order.
	struct FGeometryKey
	{
		const char* Key;
		const char* Field;
	};
	inline constexpr std::array<FGeometryKey, 6> GeometryKeys{{
		{"base_radius_mm", "BaseRadius"},
		{"platform_radius_mm", "PlatformRadius"},
		{"base_angles_deg", "BaseAngles"},
		{"platform_angles_deg", "PlatformAngles"},
		{"neutral_height_mm", "NeutralHeight"},
		{"stroke_mm", "Stroke"},
	}};

	// Reads a geometry file (JSON, every key optional, "-" for standard input); throws
	// FUserError naming the key of an unknown key, a wrong type or a value that makes no rig.
	FVelomarRigGeometry LoadRigGeometry(const std::string& Path);
	// The same, read so that Stop turning true ends a wait for more at once (the file then
	// reads as cut short).
	FVelomarRigGeometry LoadRigGeometry(const std::string& Path, const std::atomic<bool>& Stop);
}
