/*
 * Parses numbers as typed, alone or in comma-separated lists of fixed length. ParseNumber alone
 * decides what a number is; ParseList cuts the text at commas and hands it each piece, and the
 * public list functions give the values their shape. Any fault yields nullopt, never a partial
 * result.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace Velomar
{
	namespace
	{
		// Exactly Count numbers: a missing or an extra one is an error, never dropped.
		std::optional<std::vector<double>> ParseList(std::string_view Text, std::size_t Count)
		{
			std::vector<double> Values;
			while (true)
			{
				const std::size_t Comma = Text.find(',');
				const std::optional<double> Value = ParseNumber(Text.substr(0, Comma));
				// With Count 2, "1,2,3" fails here at the third number, and "1," at the empty
				// piece after the comma.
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
		// from_chars takes no leading plus, so one is removed; "++5" is still refused.
		if (!Text.empty() && Text.front() == '+')
		{
			Text.remove_prefix(1);
		}
		double Value = 0.0;
		const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
		// from_chars stops quietly at the "mm" of "1.5mm", hence the test of End, and it accepts
		// "inf" and "nan", hence isfinite.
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

	std::optional<std::array<double, 2>> ParsePair(std::string_view Text)
	{
		const auto Values = ParseList(Text, 2);
		return Values ? std::optional(std::array<double, 2>{(*Values)[0], (*Values)[1]}) : std::nullopt;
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
