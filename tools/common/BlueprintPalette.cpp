#include "BlueprintPalette.h"

#include <string>

namespace Velomar::Blueprint
{
	namespace
	{
		constexpr std::string_view UdpCategory = "UDP";
	}

	const std::vector<FPaletteFunction>& Functions()
	{
		static const std::string RemotePortText = std::to_string(DefaultRemotePort);
		static const std::vector<FPaletteFunction> Table{
			{"StartUDPSender", UdpCategory,
				{{"YourChosenSocketName", EPinType::String, ""}, {"IPConfig", EPinType::String, ""},
					{"RemoteIP", EPinType::String, DefaultRemoteIP}, {"RemotePort", EPinType::Int32, RemotePortText}},
				true, {}},
			{"CloseUDPSender", UdpCategory, {}, false, {}},
			{"ZarnUDPSender_SendStr", UdpCategory, {{"ToSend", EPinType::String, ""}}, true, {}},
			{"SetPositionLimit", "设置位移距离最大值(毫米)，根据实际表现调整，给平台的位移量应该在这个值的正负范围内", {{"max", EPinType::Vector, ""}},
				false,
				"set the largest travel (millimetres), adjusted to how the rig behaves: the travel given to the platform should lie within "
				"plus or minus this value"},
			{"SetRotationLimit", "设置旋转角度最大值(度)，根据实际表现调整，给平台的旋转度应该在这个值的正负范围内", {{"max", EPinType::Vector, ""}},
				false,
				"set the largest rotation (degrees), adjusted to how the rig behaves: the rotation given to the platform should lie within "
				"plus or minus this value"},
			{"SetSendData",
				"传动作数据。move.X正往后，负往前；move.Y正往左，负往右；move.Z正往上，负往下；rotate.X正左升右降，负左降右升；rotate.Y正前升后降，负前降后升；"
				"rotation.Z正向右旋，负向左旋",
				{{"move", EPinType::Vector, ""}, {"rotate", EPinType::Vector, ""}}, false,
				"send the motion data. move.X positive backward, negative forward; move.Y positive left, negative right; move.Z positive "
				"up, negative down; rotate.X positive left up and right down, negative left down and right up; rotate.Y positive front up "
				"and rear down, negative front down and rear up; rotation.Z positive turns right, negative turns left"},
			{"SetStopData", "刹车灯是否亮", {{"isStop", EPinType::Bool, ""}}, false, "whether the brake light is on"},
		};
		return Table;
	}

	std::string_view CategoryGloss(std::string_view Category)
	{
		for (const FPaletteFunction& Function : Functions())
		{
			if (Function.Category == Category)
			{
				return Function.CategoryGloss;
			}
		}
		return {};
	}

	std::string_view PinTypeName(EPinType Type)
	{
		switch (Type)
		{
		case EPinType::Vector: return "FVector";
		case EPinType::Bool: return "bool";
		case EPinType::Int32: return "int32";
		default: return "FString";
		}
	}

	const std::vector<FPaletteMotionNode>& MotionNodes()
	{
		constexpr std::string_view Cueing = "Velomar|Motion Cueing";
		constexpr std::string_view Guard = "Velomar|Motion Guard";
		constexpr std::string_view Rig = "Velomar|Rig";
		constexpr std::string_view Platform = "Velomar|Platform";
		// The platform component's functions are called on a component, the graph's Target pin.
		constexpr std::string_view Component = "Target: UVelomarPlatformComponent";
		static const std::vector<FPaletteMotionNode> Table{
			{"GentleCueing", Cueing, {}, "FVelomarCueingParameters"},
			{"ModerateCueing", Cueing, {}, "FVelomarCueingParameters"},
			{"AggressiveCueing", Cueing, {}, "FVelomarCueingParameters"},
			{"CueFromActor", Cueing,
				{"ref Cue: FVelomarMotionCue", "Velocity: FVector", "Rotation: FRotator", "AngularVelocity: FVector", "DeltaSeconds: float",
					"out Move: FVector", "out Rotate: FVector"},
				""},
			{"CueMotion", Cueing,
				{"ref Cue: FVelomarMotionCue", "SpecificForce: FVector", "AngularVelocity: FVector", "DeltaSeconds: float", "out Move: FVector",
					"out Rotate: FVector"},
				""},
			{"ResetCue", Cueing, {"ref Cue: FVelomarMotionCue"}, ""},
			{"FitCueingToLimits", Cueing, {"Parameters: FVelomarCueingParameters", "PositionLimit: FVector", "RotationLimit: FVector"},
				"FVelomarCueingParameters"},
			{"GuardMotion", Guard,
				{"ref Guard: FVelomarMotionGuard", "Move: FVector", "Rotate: FVector", "DeltaSeconds: float", "out SafeMove: FVector",
					"out SafeRotate: FVector"},
				""},
			{"EngageGuard", Guard, {"ref Guard: FVelomarMotionGuard"}, ""},
			{"ParkGuard", Guard, {"ref Guard: FVelomarMotionGuard"}, ""},
			{"EmergencyParkGuard", Guard, {"ref Guard: FVelomarMotionGuard"}, ""},
			{"IsGuardParked", Guard, {"Guard: FVelomarMotionGuard"}, "bool"},
			{"IsGuardEngaged", Guard, {"Guard: FVelomarMotionGuard"}, "bool"},
			{"LimitGuardToWorkspace", Guard, {"ref Guard: FVelomarMotionGuard", "Geometry: FVelomarRigGeometry", "MarginMm: double"}, ""},
			{"GetGuardWorkspaceLimitedCount", Guard, {"Guard: FVelomarMotionGuard"}, "int32"},
			{"RigProblem", Rig, {"Geometry: FVelomarRigGeometry"}, "FString"},
			{"LegLengths", Rig, {"Geometry: FVelomarRigGeometry", "Move: FVector", "Rotate: FVector"}, "TArray<double>"},
			{"IsPoseReachable", Rig, {"Geometry: FVelomarRigGeometry", "Move: FVector", "Rotate: FVector", "MarginMm: double"}, "bool"},
			{"TightestLegMargin", Rig, {"Geometry: FVelomarRigGeometry", "Move: FVector", "Rotate: FVector"}, "double"},
			{"Engage", Platform, {Component}, ""},
			{"Park", Platform, {Component}, ""},
			{"EmergencyPark", Platform, {Component}, ""},
			{"IsParked", Platform, {Component}, "bool"},
			{"IsEngaged", Platform, {Component}, "bool"},
			{"GetLastPose", Platform, {Component, "out Move: FVector", "out Rotate: FVector"}, ""},
			{"GetTightestLegMargin", Platform, {Component}, "double"},
		};
		return Table;
	}
}
