// The plug-in's seven Blueprint functions, callable by name with pin values: the palette's
// face from BlueprintPalette.h, bound to the plug-in's own functions.
#pragma once

#include "BlueprintPalette.h"
#include "CoreMinimal.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Velomar
{
	using Blueprint::EPinType;
	using Blueprint::PinTypeName;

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
}
