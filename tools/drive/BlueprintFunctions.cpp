/*
 * Builds the table of callable functions from the palette and finds entries in it by name.
 * MakeFunctions walks the palette, PinOf gives each pin a typed default, and CallOf supplies the
 * callable for the entry's name. A call returns the function's bool, or an empty optional where it
 * has no result.
 */
#include "BlueprintFunctions.h"

#include "AxisCommand.h"
#include "StandIn/Utf8.h"
#include "UDPSender.h"

#include <string>

namespace Velomar
{
	namespace
	{
		template <typename T>
		const T& Arg(std::span<const FPinValue> Args, std::size_t Index)
		{
			// The index is not checked, and get throws when the variant holds another type, so
			// callers pass a value for each pin, in the declared order and type.
			return std::get<T>(Args[Index]);
		}

		using FCall = std::function<std::optional<bool>(std::span<const FPinValue>)>;

		// The plug-in function behind each name of the face.
		FCall CallOf(std::string_view Name)
		{
			using Args = std::span<const FPinValue>;
			if (Name == "StartUDPSender")
			{
				return [](Args A) -> std::optional<bool> {
					return UUDPSender::StartUDPSender(Arg<FString>(A, 0), Arg<FString>(A, 1), Arg<FString>(A, 2), Arg<int32>(A, 3));
				};
			}
			if (Name == "CloseUDPSender")
			{
				return [](Args) -> std::optional<bool> {
					UUDPSender::CloseUDPSender();
					return std::nullopt;
				};
			}
			if (Name == "ZarnUDPSender_SendStr")
			{
				return [](Args A) -> std::optional<bool> { return UUDPSender::ZarnUDPSender_SendStr(Arg<FString>(A, 0)); };
			}
			if (Name == "SetPositionLimit")
			{
				return [](Args A) -> std::optional<bool> {
					UAxisCommand::SetPositionLimit(Arg<FVector>(A, 0));
					return std::nullopt;
				};
			}
			if (Name == "SetRotationLimit")
			{
				return [](Args A) -> std::optional<bool> {
					UAxisCommand::SetRotationLimit(Arg<FVector>(A, 0));
					return std::nullopt;
				};
			}
			if (Name == "SetSendData")
			{
				return [](Args A) -> std::optional<bool> {
					UAxisCommand::SetSendData(Arg<FVector>(A, 0), Arg<FVector>(A, 1));
					return std::nullopt;
				};
			}
			if (Name == "SetStopData")
			{
				return [](Args A) -> std::optional<bool> {
					UAxisCommand::SetStopData(Arg<bool>(A, 0));
					return std::nullopt;
				};
			}
			// An empty function, which throws when called: a name added to the palette needs a
			// branch above.
			return {};
		}

		FPin PinOf(const Blueprint::FPalettePin& Entry)
		{
			const std::string Default(Entry.Default);
			switch (Entry.Type)
			{
			// The value is zero whatever the palette's text says; the text goes to the listing
			// alone.
			case EPinType::Vector: return FPin{std::string(Entry.Name), Entry.Type, FVector(0.0, 0.0, 0.0), Default};
			case EPinType::Bool: return FPin{std::string(Entry.Name), Entry.Type, Default == "true", Default};
			// stoi throws on text that does not start with a number, so an Int32 pin needs a
			// numeric default.
			case EPinType::Int32: return FPin{std::string(Entry.Name), Entry.Type, int32(std::stoi(Default)), Default};
			default: return FPin{std::string(Entry.Name), Entry.Type, FString(StandIn::FromUtf8(Default)), Default.empty() ? "" : "\"" + Default + "\""};
			}
		}

		std::vector<FBlueprintFunction> MakeFunctions()
		{
			std::vector<FBlueprintFunction> Functions;
			for (const Blueprint::FPaletteFunction& Entry : Blueprint::Functions())
			{
				std::vector<FPin> Pins;
				for (const Blueprint::FPalettePin& Pin : Entry.Pins)
				{
					Pins.push_back(PinOf(Pin));
				}
				Functions.push_back({std::string(Entry.Name), std::string(Entry.Category), std::move(Pins), Entry.bHasResult, CallOf(Entry.Name)});
			}
			return Functions;
		}
	}

	const std::vector<FBlueprintFunction>& BlueprintFunctions()
	{
		// Built on the first call and unchanged afterwards, so the pointers FindBlueprintFunction
		// returns stay valid.
		static const std::vector<FBlueprintFunction> Functions = MakeFunctions();
		return Functions;
	}

	const FBlueprintFunction* FindBlueprintFunction(const std::string& Name)
	{
		for (const FBlueprintFunction& Function : BlueprintFunctions())
		{
			if (Function.Name == Name)
			{
				return &Function;
			}
		}
		return nullptr;
	}
}
