#include "BlueprintFunctions.h"

#include "AxisCommand.h"
#include "UDPSender.h"

namespace Velomar
{
	namespace
	{
		template <typename T>
		const T& Arg(std::span<const FPinValue> Args, std::size_t Index)
		{
			return std::get<T>(Args[Index]);
		}

		FPin VectorPin(std::string Name)
		{
			return FPin{std::move(Name), EPinType::Vector, FVector::ZeroVector, ""};
		}

		std::vector<FBlueprintFunction> MakeFunctions()
		{
			using Args = std::span<const FPinValue>;
			return {
				{"StartUDPSender", Categories::Udp,
					{{"YourChosenSocketName", EPinType::String, FString(), ""}, {"IPConfig", EPinType::String, FString(), ""},
						{"RemoteIP", EPinType::String, FString(TEXT("192.168.1.101")), "\"192.168.1.101\""},
						{"RemotePort", EPinType::Int32, int32(11000), "11000"}},
					true,
					[](Args A) -> std::optional<bool> {
						return UUDPSender::StartUDPSender(Arg<FString>(A, 0), Arg<FString>(A, 1), Arg<FString>(A, 2), Arg<int32>(A, 3));
					}},
				{"CloseUDPSender", Categories::Udp, {}, false,
					[](Args) -> std::optional<bool> {
						UUDPSender::CloseUDPSender();
						return std::nullopt;
					}},
				{"ZarnUDPSender_SendStr", Categories::Udp, {{"ToSend", EPinType::String, FString(), ""}}, true,
					[](Args A) -> std::optional<bool> { return UUDPSender::ZarnUDPSender_SendStr(Arg<FString>(A, 0)); }},
				{"SetPositionLimit", Categories::SetPositionLimit, {VectorPin("max")}, false,
					[](Args A) -> std::optional<bool> {
						UAxisCommand::SetPositionLimit(Arg<FVector>(A, 0));
						return std::nullopt;
					}},
				{"SetRotationLimit", Categories::SetRotationLimit, {VectorPin("max")}, false,
					[](Args A) -> std::optional<bool> {
						UAxisCommand::SetRotationLimit(Arg<FVector>(A, 0));
						return std::nullopt;
					}},
				{"SetSendData", Categories::SetSendData, {VectorPin("move"), VectorPin("rotate")}, false,
					[](Args A) -> std::optional<bool> {
						UAxisCommand::SetSendData(Arg<FVector>(A, 0), Arg<FVector>(A, 1));
						return std::nullopt;
					}},
				{"SetStopData", Categories::SetStopData, {{"isStop", EPinType::Bool, false, ""}}, false,
					[](Args A) -> std::optional<bool> {
						UAxisCommand::SetStopData(Arg<bool>(A, 0));
						return std::nullopt;
					}},
			};
		}
	}

	const std::vector<FBlueprintFunction>& BlueprintFunctions()
	{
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
}
