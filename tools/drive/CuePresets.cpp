#include "CuePresets.h"

#include "EngineVectors.h"
#include "InputFile.h"
#include "UdpReceiver.h"
#include "UserText.h"
#include "VelomarCueFit.h"
#include "VelomarMotion.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace Velomar
{
	namespace
	{
		struct FPreset
		{
			const char* Name;
			FVelomarCueingParameters (*Make)();
		};
		constexpr std::array<FPreset, 3> Presets{{
			{"gentle", &UVelomarMotion::GentleCueing},
			{"moderate", &UVelomarMotion::ModerateCueing},
			{"aggressive", &UVelomarMotion::AggressiveCueing},
		}};

		const FPreset* FindPreset(const std::string& Name)
		{
			const auto Found = std::find_if(Presets.begin(), Presets.end(), [&](const FPreset& Preset) { return Name == Preset.Name; });
			return Found == Presets.end() ? nullptr : &*Found;
		}

		struct FField
		{
			const char* Name;
			double FVelomarCueingParameters::*Member;
		};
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
		for (std::size_t Index = 0; Index < Presets.size(); ++Index)
		{
			Names += (Index == 0 ? "" : Index + 1 == Presets.size() ? " or " : ", ") + std::string(Presets[Index].Name);
		}
		return Names;
	}

	bool IsCueingPreset(const std::string& Name)
	{
		return FindPreset(Name) != nullptr;
	}

	FVelomarCueingParameters CueingPreset(const std::string& Name)
	{
		const FPreset* const Preset = FindPreset(Name);
		return Preset != nullptr ? Preset->Make() : UVelomarMotion::ModerateCueing();
	}

	FVelomarCueingParameters LoadCueingParameters(const std::string& Path, const std::atomic<bool>& Stop)
	{
		FInputFile File(Path, "the cueing parameters", Stop);
		const nlohmann::json Value = nlohmann::json::parse(File.Stream(), nullptr, false);
		if (Value.is_discarded() || !Value.is_object())
		{
			throw FUserError(Printable(Path) + " is not a JSON object of cueing parameters, such as {\"TranslationScale\": 0.4}; the fields are " + FieldNames());
		}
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
		if (Fitted.ForceLimit == Given.ForceLimit && Fitted.TranslationScale == Given.TranslationScale)
		{
			return "fitted to the limits: the rig holds the cueing as it is";
		}
		return fmt::format("fitted to the limits: translation and tilt x{:.3f} (TranslationScale {:.4g}, ForceLimit {:.4g} m/s^2)",
			Given.ForceLimit > 0.0 ? Fitted.ForceLimit / Given.ForceLimit : 1.0, Fitted.TranslationScale, Fitted.ForceLimit);
	}
}
