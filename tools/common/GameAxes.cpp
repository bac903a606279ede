#include "GameAxes.h"

#include "WireDecoder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Velomar
{
	namespace
	{
		double Physical(int Value, double Limit)
		{
			return static_cast<double>(Value) * std::fabs(Limit) / FullScale;
		}

		// Exactly Count numbers: a missing or an extra one is an error, never dropped.
		std::optional<std::vector<double>> ParseList(std::string_view Text, std::size_t Count)
		{
			std::vector<double> Values;
			while (true)
			{
				const std::size_t Comma = Text.find(',');
				const std::optional<double> Value = ParseNumber(Text.substr(0, Comma));
				if (!Value || Values.size() == Count)
				{
					return std::nullopt;
				}
				Values.push_back(*Value);
				if (Comma == std::string_view::npos)
				{
					return Values.size() == Count ? std::optional(Values) : std::nullopt;
				}
				Text.remove_prefix(Comma + 1);
			}
		}
	}

	FGamePose ToGamePose(const std::array<int, 6>& Axes, const FGameLimits& Limits)
	{
		return FGamePose{
			{Physical(Axes[1], Limits.Position.X), Physical(Axes[0], Limits.Position.Y), Physical(Axes[2], Limits.Position.Z)},
			{Physical(Axes[4], Limits.Rotation.X), Physical(Axes[3], Limits.Rotation.Y), Physical(Axes[5], Limits.Rotation.Z)},
		};
	}

	std::optional<double> ParseNumber(std::string_view Text)
	{
		while (!Text.empty() && Text.front() == ' ')
		{
			Text.remove_prefix(1);
		}
		while (!Text.empty() && Text.back() == ' ')
		{
			Text.remove_suffix(1);
		}
		if (!Text.empty() && Text.front() == '+')
		{
			Text.remove_prefix(1);
		}
		double Value = 0.0;
		const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
		if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || !std::isfinite(Value))
		{
			return std::nullopt;
		}
		return Value;
	}

	std::optional<FVector3> ParseVector(std::string_view Text)
	{
		const auto Values = ParseList(Text, 3);
		return Values ? std::optional(FVector3{(*Values)[0], (*Values)[1], (*Values)[2]}) : std::nullopt;
	}

	std::optional<FGameLimits> ParseLimits(std::string_view Text)
	{
		const auto Values = ParseList(Text, 6);
		if (!Values)
		{
			return std::nullopt;
		}
		const auto& V = *Values;
		return FGameLimits{{V[0], V[1], V[2]}, {V[3], V[4], V[5]}};
	}
}
