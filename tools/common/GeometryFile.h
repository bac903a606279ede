// A rig's geometry file (the README's keys) read into the plug-in's FVelomarRigGeometry.
#pragma once

#include "UserError.h"
#include "VelomarRigGeometry.h"

#include <array>
#include <atomic>
#include <string>

namespace Velomar
{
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
