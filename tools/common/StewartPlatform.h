// The six legs of a Stewart platform: their lengths for a pose, by inverse kinematics, and
// whether each stays within its stroke. Rig builders describe their rig in a geometry file.
#pragma once

#include "GameAxes.h"

#include <array>
#include <string>

namespace Velomar
{
	struct FRigGeometry
	{
		// Joint circles, mm, and each joint's angle on its circle, degrees (0 ahead, 90 to the left).
		double BaseRadius = 500.0;
		double PlatformRadius = 400.0;
		std::array<double, 6> BaseAngles{-15.0, 15.0, 105.0, 135.0, 225.0, 255.0};
		std::array<double, 6> PlatformAngles{-45.0, 45.0, 75.0, 165.0, 195.0, 285.0};
		// Height of the platform's joints above the base's at neutral, mm.
		double NeutralHeight = 600.0;
		// Each leg's travel, mm, centred on its length at neutral.
		double Stroke = 200.0;
	};

	struct FLegState
	{
		std::array<double, 6> Lengths{};
		std::array<bool, 6> WithinStroke{};
		bool bReachable = true;
	};

	// A rig's joints and its legs' neutral lengths, worked out once from the geometry, so that
	// each pose costs only its own six legs.
	class FRig
	{
	public:
		explicit FRig(const FRigGeometry& Geometry);

		struct FPoint
		{
			double X;
			double Y;
			double Z;
		};

		// Where the platform is for a pose, in the base's frame (X ahead, Y left, Z up, mm, the
		// origin at the base's centre): its centre, its own X, Y and Z axes, and its six joints.
		struct FPlacement
		{
			FPoint Centre;
			std::array<FPoint, 3> Axes;
			std::array<FPoint, 6> Joints;
		};

		// Pose in the game's axes: move in mm, rotate in degrees (rotate.X about X, rotate.Y
		// about Y, rotate.Z about Z, applied Z then Y then X).
		FLegState LegsFor(const FGamePose& Pose) const;
		FPlacement PlacementFor(const FGamePose& Pose) const;
		double NeutralLegLength(std::size_t Leg) const { return NeutralLengths[Leg]; }
		const std::array<FPoint, 6>& BaseJointPositions() const { return BaseJoints; }
		double NeutralPlatformHeight() const { return NeutralHeight; }
		double LegStroke() const { return Stroke; }

	private:
		FPoint Placed(const FPoint& OnPlatform, const FGamePose& Pose) const;
		double LegLength(std::size_t Leg, const FGamePose& Pose) const;

		std::array<FPoint, 6> BaseJoints{};
		std::array<FPoint, 6> PlatformJoints{};
		std::array<double, 6> NeutralLengths{};
		double NeutralHeight;
		double Stroke;
	};

	// Reads a geometry file (JSON, every key optional: base_radius_mm, platform_radius_mm,
	// base_angles_deg, platform_angles_deg, neutral_height_mm, stroke_mm); throws FUserError
	// naming what is wrong.
	FRigGeometry LoadRigGeometry(const std::string& Path);
}
