#pragma once

// The common rig's limits, as SetPositionLimit (mm) and SetRotationLimit (degrees) take them, move
// X, Y, Z and rotate X, Y, Z: the platform component's defaults, and the tools' where none is set.
namespace VelomarSixAxis
{
	inline constexpr double CommonRigPositionLimit[3] = {100.0, 100.0, 50.0};
	inline constexpr double CommonRigRotationLimit[3] = {10.0, 10.0, 20.0};
}
