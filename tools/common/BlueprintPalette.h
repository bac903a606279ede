// The plug-in's seven Blueprint functions as the palette offers them: names, categories,
// pins in order and their defaults. The tools take every name and default from here, and a
// test holds this table to the plug-in's public headers.
#pragma once

#include <string_view>
#include <vector>

namespace Velomar::Blueprint
{
	enum class EPinType
	{
		Vector,
		Bool,
		Int32,
		String,
	};

	struct FPalettePin
	{
		std::string_view Name;
		EPinType Type;
		// The declaration's default value (a string without its quotes); empty where it has none.
		std::string_view Default;
	};

	struct FPaletteFunction
	{
		std::string_view Name;
		std::string_view Category;
		std::vector<FPalettePin> Pins;
		bool bHasResult;
		// The category in English, for a category written in Chinese; empty for one in English.
		std::string_view CategoryGloss;
	};

	// The English gloss of a function's category, or empty.
	std::string_view CategoryGloss(std::string_view Category);

	// StartUDPSender's defaults, which a test holds to the declaration's.
	inline constexpr std::string_view DefaultRemoteIP = "192.168.1.101";
	inline constexpr int DefaultRemotePort = 11000;

	const std::vector<FPaletteFunction>& Functions();

	// A motion node: not scriptable (its pins are structs the script language does not have),
	// listed for the palette. Pins as the listing writes them: "Name: Type", "out Name: Type"
	// for an output, "ref Name: Type" for a struct the node updates in place.
	struct FPaletteMotionNode
	{
		std::string_view Name;
		std::string_view Category;
		std::vector<std::string_view> Pins;
		std::string_view Result; // empty: none
	};

	// Every motion node, in the order the header declares them.
	const std::vector<FPaletteMotionNode>& MotionNodes();
	// The C++ type as the palette listing names it: FVector, bool, int32, FString.
	std::string_view PinTypeName(EPinType Type);
}
