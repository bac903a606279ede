// Checks that both tools' command lines share.
#pragma once

#include "GameAxes.h"
#include "NumberText.h"
#include "UserText.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace Velomar
{
	// CLI11's ranges let NaN through (every comparison with it is false), and its number
	// parsing takes "inf": a number option is checked finite first, then against its range.
	inline CLI::Validator FiniteNumber()
	{
		return CLI::Validator(
			[](const std::string& Text) { return ParseNumber(Text) ? std::string() : "a finite number is needed, not '" + Printable(Text) + "'"; },
			"FINITE");
	}

	// CLI11's PositiveNumber names the largest double, 309 digits, as its bound: this says it plainly.
	inline CLI::Validator MoreThanZero()
	{
		return CLI::Validator(
			[](const std::string& Text) {
				const std::optional<double> Number = ParseNumber(Text);
				return Number && *Number > 0.0 ? std::string() : "a number more than 0 is needed, not '" + Printable(Text) + "'";
			},
			"POSITIVE");
	}

	// A number from Lowest to Highest, said in the option's own words: "--rate: commands per
	// second are 1 to 1000, not 2000". Why, when given, follows as the reason for the bounds.
	inline CLI::Validator Between(double Lowest, double Highest, const std::string& What, const std::string& Unit = {}, const std::string& Why = {})
	{
		return CLI::Validator(
			[=](const std::string& Text) {
				const std::optional<double> Number = ParseNumber(Text);
				return Number && *Number >= Lowest && *Number <= Highest
					? std::string()
					: fmt::format("{} {:g} to {:g}{}, not {}{}", What, Lowest, Highest, Unit.empty() ? std::string() : " " + Unit, Printable(Text),
						  Why.empty() ? std::string() : ": " + Why);
			},
			"BOUNDED");
	}

	// Edits (a letter left out, added, changed, or two swapped) from Given to Name.
	inline std::size_t EditsBetween(std::string_view Given, std::string_view Name)
	{
		std::vector<std::vector<std::size_t>> Cost(Given.size() + 1, std::vector<std::size_t>(Name.size() + 1));
		for (std::size_t I = 0; I <= Given.size(); ++I)
		{
			for (std::size_t J = 0; J <= Name.size(); ++J)
			{
				if (I == 0 || J == 0)
				{
					Cost[I][J] = I + J;
					continue;
				}
				Cost[I][J] = std::min({Cost[I - 1][J] + 1, Cost[I][J - 1] + 1, Cost[I - 1][J - 1] + (Given[I - 1] == Name[J - 1] ? 0 : 1)});
				if (I > 1 && J > 1 && Given[I - 1] == Name[J - 2] && Given[I - 2] == Name[J - 1])
				{
					Cost[I][J] = std::min(Cost[I][J], Cost[I - 2][J - 2] + 1);
				}
			}
		}
		return Cost[Given.size()][Name.size()];
	}

	// The name among Names that Given most likely meant to be (two edits at most, or Given
	// cut short), or empty.
	inline std::string NearestName(std::string_view Given, const std::vector<std::string>& Names)
	{
		std::string Nearest;
		std::size_t Fewest = 3;
		for (const std::string& Name : Names)
		{
			const std::size_t Edits = Name.starts_with(Given) && Given.size() > 2 ? 1 : EditsBetween(Given, Name);
			if (Edits < Fewest)
			{
				Fewest = Edits;
				Nearest = Name;
			}
		}
		return Nearest;
	}

	// For each word of a command line that App did not take, what it is not and what was
	// likely meant: an option of the command given (or of the program), or a command.
	inline std::string NearestNames(CLI::App& App, std::string_view Program)
	{
		CLI::App* Command = nullptr;
		for (CLI::App* Parsed : App.get_subcommands())
		{
			Command = Parsed;
		}
		std::vector<std::string> Options;
		for (CLI::App* Level : {Command, &App})
		{
			if (Level == nullptr)
			{
				continue;
			}
			for (const CLI::Option* Option : Level->get_options())
			{
				for (const std::string& Long : Option->get_lnames())
				{
					Options.push_back("--" + Long);
				}
			}
		}
		std::vector<std::string> Commands;
		for (const CLI::App* Sub : App.get_subcommands({}))
		{
			Commands.push_back(Sub->get_name());
		}
		const std::string CommandList = fmt::format("{}: the commands are {}\n", Program, fmt::join(Commands, ", "));
		std::string Said;
		bool bCommandSaid = false;
		for (const std::string& Word : App.remaining(true))
		{
			if (Word.starts_with("-"))
			{
				const std::string Nearest = NearestName(Word.substr(0, Word.find('=')), Options);
				Said += fmt::format("{}: '{}' is not an option{}{}\n", Program, Printable(Word), Command ? " of " + Command->get_name() : std::string(),
					Nearest.empty() ? std::string() : ": did you mean " + Nearest + "?");
			}
			else if (!Command && !Commands.empty() && !bCommandSaid)
			{
				const std::string Nearest = NearestName(Word, Commands);
				Said += fmt::format("{}: '{}' is not a command{}\n", Program, Printable(Word), Nearest.empty() ? std::string() : ": did you mean " + Nearest + "?");
				Said += CommandList;
				bCommandSaid = true;
			}
		}
		if (!Command && !Commands.empty() && !bCommandSaid)
		{
			Said += CommandList;
		}
		return Said;
	}
}
