// The seven Blueprint functions of the plug-in, as the palette offers them: names,
// categories, pins in order and their defaults. velomar-drive calls them by name.
#pragma once

#include "CoreMinimal.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Velomar
{
	enum class EPinType
	{
		Vector,
		Bool,
		Int32,
		String,
	};

	using FPinValue = std::variant<FVector, bool, int32, FString>;

	struct FPin
	{
		std::string Name;
		EPinType Type;
		// The pin's value when the caller leaves it untouched.
		FPinValue Default;
		// Shown in the palette listing; empty where the declaration has no default.
		std::string DefaultText;
	};

	struct FBlueprintFunction
	{
		std::string Name;
		std::string Category;
		std::vector<FPin> Pins;
		bool bHasResult;
		std::function<std::optional<bool>(std::span<const FPinValue>)> Call;
	};

	const std::vector<FBlueprintFunction>& BlueprintFunctions();
	const FBlueprintFunction* FindBlueprintFunction(const std::string& Name);
	std::string_view PinTypeName(EPinType Type);

	namespace Categories
	{
		inline constexpr const char* Udp = "UDP";
		inline constexpr const char* SetPositionLimit = "设置位移距离最大值(毫米)，根据实际表现调整，给平台的位移量应该在这个值的正负范围内";
		inline constexpr const char* SetRotationLimit = "设置旋转角度最大值(度)，根据实际表现调整，给平台的旋转度应该在这个值的正负范围内";
		inline constexpr const char* SetSendData = "传动作数据。move.X正往后，负往前；move.Y正往左，负往右；move.Z正往上，负往下；rotate.X正左升右降，负左降右升；rotate.Y正前升后降，负前降后升；rotation.Z正向右旋，负向左旋";
		inline constexpr const char* SetStopData = "刹车灯是否亮";
	}
}
