#include "StewartPlatform.h"

#include "InputFile.h"
#include "UdpReceiver.h"
#include "UserText.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>

namespace Velomar
{
	namespace
	{
		using FPoint = FRig::FPoint;

		// A geometry file's keys, in the order the README lists them.
		constexpr std::array<std::string_view, 6> GeometryKeys{
			"base_radius_mm", "platform_radius_mm", "base_angles_deg", "platform_angles_deg", "neutral_height_mm", "stroke_mm"};

		FPoint OnCircle(double Radius, double Degrees, double Height)
		{
			const double Radians = Degrees * std::numbers::pi / 180.0;
			return {Radius * std::cos(Radians), Radius * std::sin(Radians), Height};
		}

		// Rz(yaw) Ry(pitch) Rx(roll) applied to P.
		FPoint Rotated(const FPoint& P, const FVector3& Degrees)
		{
			const double Rx = Degrees.X * std::numbers::pi / 180.0;
			const double Ry = Degrees.Y * std::numbers::pi / 180.0;
			const double Rz = Degrees.Z * std::numbers::pi / 180.0;
			const FPoint AfterX{P.X, P.Y * std::cos(Rx) - P.Z * std::sin(Rx), P.Y * std::sin(Rx) + P.Z * std::cos(Rx)};
			const FPoint AfterY{AfterX.X * std::cos(Ry) + AfterX.Z * std::sin(Ry), AfterX.Y, -AfterX.X * std::sin(Ry) + AfterX.Z * std::cos(Ry)};
			return {AfterY.X * std::cos(Rz) - AfterY.Y * std::sin(Rz), AfterY.X * std::sin(Rz) + AfterY.Y * std::cos(Rz), AfterY.Z};
		}

		double Number(const nlohmann::json& Value, const std::string_view KeyName, double Default, const std::string& Path)
		{
			const std::string Key(KeyName);
			if (!Value.contains(Key))
			{
				return Default;
			}
			if (!Value[Key].is_number() || !std::isfinite(Value[Key].get<double>()))
			{
				throw FUserError(Printable(Path) + ": " + Key + " must be a finite number");
			}
			return Value[Key].get<double>();
		}

		std::array<double, 6> Angles(const nlohmann::json& Value, const std::string_view KeyName, const std::array<double, 6>& Default, const std::string& Path)
		{
			const std::string Key(KeyName);
			if (!Value.contains(Key))
			{
				return Default;
			}
			const nlohmann::json& List = Value[Key];
			std::array<double, 6> Result{};
			if (!List.is_array() || List.size() != 6)
			{
				throw FUserError(Printable(Path) + ": " + Key + " must list six angles in degrees");
			}
			for (std::size_t Leg = 0; Leg < 6; ++Leg)
			{
				if (!List[Leg].is_number() || !std::isfinite(List[Leg].get<double>()))
				{
					throw FUserError(Printable(Path) + ": " + Key + " must list six finite numbers");
				}
				Result[Leg] = List[Leg].get<double>();
			}
			return Result;
		}
	}

	FRig::FRig(const FRigGeometry& Geometry)
		: NeutralHeight(Geometry.NeutralHeight)
		, Stroke(Geometry.Stroke)
	{
		for (std::size_t Leg = 0; Leg < 6; ++Leg)
		{
			BaseJoints[Leg] = OnCircle(Geometry.BaseRadius, Geometry.BaseAngles[Leg], 0.0);
			PlatformJoints[Leg] = OnCircle(Geometry.PlatformRadius, Geometry.PlatformAngles[Leg], 0.0);
			NeutralLengths[Leg] = LegLength(Leg, FGamePose{});
		}
	}

	FPoint FRig::Placed(const FPoint& OnPlatform, const FGamePose& Pose) const
	{
		const FPoint Turned = Rotated(OnPlatform, Pose.Rotate);
		return {Pose.Move.X + Turned.X, Pose.Move.Y + Turned.Y, NeutralHeight + Pose.Move.Z + Turned.Z};
	}

	double FRig::LegLength(std::size_t Leg, const FGamePose& Pose) const
	{
		const FPoint& Base = BaseJoints[Leg];
		const FPoint Joint = Placed(PlatformJoints[Leg], Pose);
		const double DX = Joint.X - Base.X;
		const double DY = Joint.Y - Base.Y;
		const double DZ = Joint.Z - Base.Z;
		return std::sqrt(DX * DX + DY * DY + DZ * DZ);
	}

	FRig::FPlacement FRig::PlacementFor(const FGamePose& Pose) const
	{
		FPlacement Placement{Placed({0.0, 0.0, 0.0}, Pose), {}, {}};
		const std::array<FPoint, 3> Units{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
		for (std::size_t Axis = 0; Axis < 3; ++Axis)
		{
			Placement.Axes[Axis] = Rotated(Units[Axis], Pose.Rotate);
		}
		for (std::size_t Leg = 0; Leg < 6; ++Leg)
		{
			Placement.Joints[Leg] = Placed(PlatformJoints[Leg], Pose);
		}
		return Placement;
	}

	FLegState FRig::LegsFor(const FGamePose& Pose) const
	{
		FLegState State;
		for (std::size_t Leg = 0; Leg < 6; ++Leg)
		{
			State.Lengths[Leg] = LegLength(Leg, Pose);
			State.WithinStroke[Leg] = std::fabs(State.Lengths[Leg] - NeutralLengths[Leg]) <= Stroke / 2.0;
			State.bReachable = State.bReachable && State.WithinStroke[Leg];
		}
		return State;
	}

	FRigGeometry LoadRigGeometry(const std::string& Path)
	{
		FInputFile File(Path, "the geometry");
		const nlohmann::json Value = nlohmann::json::parse(File.Stream(), nullptr, false);
		if (Value.is_discarded() || !Value.is_object())
		{
			throw FUserError(Printable(Path) + " is not a JSON object of the rig's geometry (see the README)");
		}
		for (const auto& Item : Value.items())
		{
			if (std::find(GeometryKeys.begin(), GeometryKeys.end(), Item.key()) == GeometryKeys.end())
			{
				throw FUserError(fmt::format("{}: unknown key '{}'; the keys are {}", Printable(Path), Printable(Item.key()), fmt::join(GeometryKeys, ", ")));
			}
		}
		const FRigGeometry Default;
		FRigGeometry Rig;
		Rig.BaseRadius = Number(Value, GeometryKeys[0], Default.BaseRadius, Path);
		Rig.PlatformRadius = Number(Value, GeometryKeys[1], Default.PlatformRadius, Path);
		Rig.BaseAngles = Angles(Value, GeometryKeys[2], Default.BaseAngles, Path);
		Rig.PlatformAngles = Angles(Value, GeometryKeys[3], Default.PlatformAngles, Path);
		Rig.NeutralHeight = Number(Value, GeometryKeys[4], Default.NeutralHeight, Path);
		Rig.Stroke = Number(Value, GeometryKeys[5], Default.Stroke, Path);
		if (!(Rig.BaseRadius > 0.0 && Rig.PlatformRadius > 0.0 && Rig.NeutralHeight > 0.0 && Rig.Stroke > 0.0))
		{
			throw FUserError(Printable(Path) + ": the radii, the neutral height and the stroke must be more than 0");
		}
		return Rig;
	}
}
