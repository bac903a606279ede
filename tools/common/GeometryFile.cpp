/*
 * Loads a rig's geometry from a JSON object, overwriting only the fields whose keys are present
 * and leaving the others as FVelomarRigGeometry sets them. Each key is looked up in GeometryKeys
 * and its value type-checked by Read; once all are in, the rig model judges the geometry as a
 * whole. A bad file ends in an FUserError, so a caller never gets a half-read geometry.
 */
#include "GeometryFile.h"

#include "InputFile.h"
#include "UserText.h"
#include "VelomarRigModel.h"

#include "StandIn/Utf8.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

namespace Velomar
{
	namespace
	{
		std::string KeyNames()
		{
			std::string Names;
			for (const FGeometryKey& Key : GeometryKeys)
			{
				Names += (Names.empty() ? "" : ", ") + std::string(Key.Key);
			}
			return Names;
		}

		// The file's value of Key into Field, refused by name when it has the wrong type.
		void Read(const nlohmann::json& Value, const FGeometryKey& Key, FVelomarRigGeometry& Geometry, const std::string& Path)
		{
			const std::string_view Field = Key.Field;
			const nlohmann::json& Given = Value[Key.Key];
			if (Field == "BaseAngles" || Field == "PlatformAngles")
			{
				// Checking every item here means that the get<double> calls below cannot meet a
				// value of another type.
				if (!Given.is_array() || Given.size() != 6 || !std::all_of(Given.begin(), Given.end(), [](const nlohmann::json& Item) { return Item.is_number(); }))
				{
					throw FUserError(fmt::format("{}: {} must list six angles in degrees, one for each leg", Printable(Path), Key.Key));
				}
				TArray<double> Angles;
				for (const nlohmann::json& Angle : Given)
				{
					Angles.Add(Angle.get<double>());
				}
				(Field == "BaseAngles" ? Geometry.BaseAngles : Geometry.PlatformAngles) = Angles;
				return;
			}
			if (!Given.is_number())
			{
				throw FUserError(fmt::format("{}: {} must be a number of millimetres", Printable(Path), Key.Key));
			}
			// The last case takes any field not named before it, so a new scalar key in
			// GeometryKeys needs its own case here or its value lands in Stroke.
			const double Number = Given.get<double>();
			(Field == "BaseRadius"		 ? Geometry.BaseRadius
				: Field == "PlatformRadius" ? Geometry.PlatformRadius
				: Field == "NeutralHeight"	 ? Geometry.NeutralHeight
											 : Geometry.Stroke) = Number;
		}
	}

	FVelomarRigGeometry LoadRigGeometry(const std::string& Path)
	{
		// The reader keeps only a reference to this flag, and is gone before the call below
		// returns.
		const std::atomic<bool> NeverStopped{false};
		return LoadRigGeometry(Path, NeverStopped);
	}

	FVelomarRigGeometry LoadRigGeometry(const std::string& Path, const std::atomic<bool>& Stop)
	{
		FInputFile File(Path, "the geometry", Stop);
		// The false turns off the parser's exceptions: a syntax error, an empty input or an object
		// cut short by Stop comes back as a discarded value.
		const nlohmann::json Value = nlohmann::json::parse(File.Stream(), nullptr, false);
		if (Value.is_discarded() || !Value.is_object())
		{
			throw FUserError(Printable(Path) + " is not a JSON object of the rig's geometry (see the README)");
		}
		FVelomarRigGeometry Geometry;
		for (const auto& Item : Value.items())
		{
			const auto Key = std::find_if(GeometryKeys.begin(), GeometryKeys.end(), [&](const FGeometryKey& Known) { return Item.key() == Known.Key; });
			if (Key == GeometryKeys.end())
			{
				throw FUserError(fmt::format("{}: unknown key '{}'; the keys are {}", Printable(Path), Printable(Item.key()), KeyNames()));
			}
			Read(Value, *Key, Geometry, Path);
		}
		// The model's own check, its field named as the file names it.
		std::string Problem = StandIn::ToUtf8(FVelomarRigModel::Problem(Geometry));
		if (!Problem.empty())
		{
			for (const FGeometryKey& Key : GeometryKeys)
			{
				// The added space makes the whole first word match, not just the start of a longer
				// name. "Stroke ..." becomes "stroke_mm ..."; a problem that starts with no known
				// field is passed on unchanged.
				if (Problem.starts_with(std::string(Key.Field) + " "))
				{
					Problem = Key.Key + Problem.substr(std::string_view(Key.Field).size());
					break;
				}
			}
			throw FUserError(Printable(Path) + ": " + Problem);
		}
		return Geometry;
	}
}
