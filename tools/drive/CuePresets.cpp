/*
 * Turns a preset's name or a JSON file into cueing parameters, and fits parameters to a rig's
 * limits. Names are looked up in the plug-in's own table, so the list shown to a user and the
 * lookup cannot drift apart. The Fields table does the same for JSON, serving both to match keys
 * and to list them in error messages.
 */
#include "CuePresets.h"

#include "EngineVectors.h"
#include "InputFile.h"
#include "UdpReceiver.h"
#include "UserText.h"
#include "StandIn/Utf8.h"
#include "VelomarCueFit.h"
#include "VelomarCueingPresets.h"
#include "VelomarMotion.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

namespace Velomar
{
	namespace
	{
		// The plug-in's presets, by the lower-case names a command line takes.
		std::string CommandName(const FVelomarCueingPreset& Preset)
		{
			std::string Name = StandIn::ToUtf8(FString(Preset.Name));
			// The letters are taken as unsigned char because std::tolower is undefined for
			// negative values.
			std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char Letter) { return static_cast<char>(std::tolower(Letter)); });
			return Name;
		}

		// The match is exact against the lower-case form, so "Moderate" is not found. Returns null
		// for an unknown name.
		const FVelomarCueingPreset* FindPreset(const std::string& Name)
		{
			const auto Found = std::find_if(std::begin(VelomarCueingPresets), std::end(VelomarCueingPresets),
				[&](const FVelomarCueingPreset& Preset) { return Name == CommandName(Preset); });
			return Found == std::end(VelomarCueingPresets) ? nullptr : &*Found;
		}

		struct FField
		{
			const char* Name;
			// A pointer to member, which lets the loader write a parameter picked by its name at
			// run time.
			double FVelomarCueingParameters::*Member;
		};
		// A parameter can be set from a file only if it has a row here; its name is the JSON key,
		// matched with case.
		constexpr std::array<FField, 12> Fields{{
			{"TranslationScale", &FVelomarCueingParameters::TranslationScale},
			{"ForceLimit", &FVelomarCueingParameters::ForceLimit},
			{"TranslationFrequency", &FVelomarCueingParameters::TranslationFrequency},
			{"TranslationDamping", &FVelomarCueingParameters::TranslationDamping},
			{"ReturnFrequency", &FVelomarCueingParameters::ReturnFrequency},
			{"TiltFrequency", &FVelomarCueingParameters::TiltFrequency},
			{"TiltDamping", &FVelomarCueingParameters::TiltDamping},
			{"TiltRateLimit", &FVelomarCueingParameters::TiltRateLimit},
			{"TiltAccelerationLimit", &FVelomarCueingParameters::TiltAccelerationLimit},
			{"RotationScale", &FVelomarCueingParameters::RotationScale},
			{"RotationFrequency", &FVelomarCueingParameters::RotationFrequency},
			{"RotationDamping", &FVelomarCueingParameters::RotationDamping},
		}};

		std::string FieldNames()
		{
			std::string Names;
			for (const FField& Field : Fields)
			{
				Names += (Names.empty() ? "" : ", ") + std::string(Field.Name);
			}
			return Names;
		}
	}

	std::string CueingPresetNames()
	{
		std::string Names;
		const std::size_t Count = std::size(VelomarCueingPresets);
		for (std::size_t Index = 0; Index < Count; ++Index)
		{
			// Three names come out as "a, b or c": the last takes " or ", the first nothing.
			Names += (Index == 0 ? "" : Index + 1 == Count ? " or " : ", ") + CommandName(VelomarCueingPresets[Index]);
		}
		return Names;
	}

	bool IsCueingPreset(const std::string& Name)
	{
		return FindPreset(Name) != nullptr;
	}

	FVelomarCueingParameters CueingPreset(const std::string& Name)
	{
		const FVelomarCueingPreset* const Preset = FindPreset(Name);
		// An unknown name quietly gives the moderate cueing, so a caller that has to reject one
		// must ask IsCueingPreset first.
		return Preset != nullptr ? Preset->Make() : UVelomarMotion::ModerateCueing();
	}

	FVelomarCueingParameters LoadCueingParameters(const std::string& Path, const std::atomic<bool>& Stop)
	{
		FInputFile File(Path, "the cueing parameters", Stop);
		// With exceptions turned off, bad JSON comes back as a discarded value, which the next
		// test reports together with JSON that is not an object.
		const nlohmann::json Value = nlohmann::json::parse(File.Stream(), nullptr, false);
		if (Value.is_discarded() || !Value.is_object())
		{
			throw FUserError(Printable(Path) + " is not a JSON object of cueing parameters, such as {\"TranslationScale\": 0.4}; the fields are " + FieldNames());
		}
		// Fields the file leaves out keep their moderate values, so a file may name just the one
		// it changes.
		FVelomarCueingParameters Parameters = UVelomarMotion::ModerateCueing();
		for (const auto& Item : Value.items())
		{
			const auto Field = std::find_if(Fields.begin(), Fields.end(), [&](const FField& Known) { return Item.key() == Known.Name; });
			if (Field == Fields.end())
			{
				throw FUserError(fmt::format("{}: unknown field '{}'; the fields are {}", Printable(Path), Printable(Item.key()), FieldNames()));
			}
			if (!Item.value().is_number())
			{
				throw FUserError(fmt::format("{}: {} must be a number", Printable(Path), Field->Name));
			}
			// Whole numbers are accepted too and converted to double.
			Parameters.*(Field->Member) = Item.value().get<double>();
		}
		return Parameters;
	}

	FVelomarCueingParameters FittedToLimits(const FVelomarCueingParameters& Parameters, const FGameLimits& Limits)
	{
		return UVelomarCueFit::FitCueingToLimits(Parameters, ToEngine(Limits.Position), ToEngine(Limits.Rotation));
	}

	std::string DescribeFit(const FVelomarCueingParameters& Given, const FVelomarCueingParameters& Fitted)
	{
		// Only these two values are compared, exactly; a change in another field would not show in
		// the text.
		if (Fitted.ForceLimit == Given.ForceLimit && Fitted.TranslationScale == Given.TranslationScale)
		{
			return "fitted to the limits: the rig holds the cueing as it is";
		}
		return fmt::format("fitted to the limits: translation and tilt x{:.3f} (TranslationScale {:.4g}, ForceLimit {:.4g} m/s^2)",
			Given.ForceLimit > 0.0 ? Fitted.ForceLimit / Given.ForceLimit : 1.0, Fitted.TranslationScale, Fitted.ForceLimit);
	}
}
