/*
 * Turns one line of script text into a statement, or throws an FUserError that names the line. The
 * line is split into tokens, and the first one decides the path: Sleep is handled here, and other
 * names are looked up among the Blueprint functions. For a call, each argument is matched to a pin
 * by position or by name and converted according to that pin's type, and pins left out get their
 * defaults. Nothing is called here; a caller gets a complete statement or none.
 */
#include "ScriptLine.h"

#include "GameAxes.h"
#include "NumberText.h"
#include "ScriptTokens.h"
#include "StandIn/Utf8.h"
#include "UserText.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>

namespace Velomar
{
	namespace
	{
		FPinValue ParseValue(const FPin& Pin, const std::string& Text, const std::string& Where)
		{
			const std::string Problem = Where + ": pin " + Pin.Name + " (" + std::string(PinTypeName(Pin.Type)) + ") cannot take '" + Printable(Text) + "': ";
			switch (Pin.Type)
			{
			case EPinType::Vector:
				if (const std::optional<FVector3> Vector = ParseVector(Text))
				{
					return FVector(Vector->X, Vector->Y, Vector->Z);
				}
				throw FUserError(Problem + "write a vector as X,Y,Z, for example 10,0,-2.5");
			case EPinType::Bool:
				if (Text == "true" || Text == "false")
				{
					return Text == "true";
				}
				if (const std::optional<double> Number = ParseNumber(Text))
				{
					return *Number != 0.0;
				}
				throw FUserError(Problem + "write true, false or a number (non-zero is true)");
			case EPinType::Int32:
			{
				// Read into a wider type, so that 3000000000 parses and then fails the range test,
				// while 12x fails because End stops before the text does.
				long long Value = 0;
				const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
				if (Error == std::errc() && End == Text.data() + Text.size() && Value >= std::numeric_limits<int32>::min()
					&& Value <= std::numeric_limits<int32>::max())
				{
					return static_cast<int32>(Value);
				}
				throw FUserError(Problem + "write a whole number from -2147483648 to 2147483647");
			}
			default: return StandIn::FromUtf8(Text);
			}
		}

		FStatement ParseSleep(const std::vector<FToken>& Tokens, const std::string& Where)
		{
			// Seconds is set only when there are exactly two tokens, so the test of Tokens[1] at
			// the end of the condition below cannot read past them; it refuses a value given by
			// pin name.
			const std::optional<double> Seconds = Tokens.size() == 2 ? ParseNumber(Tokens[1].Text) : std::nullopt;
			if (!Seconds || *Seconds < 0.0 || *Seconds > LongestSeconds || Tokens[1].PinName)
			{
				throw FUserError(fmt::format("{}: Sleep takes one number of seconds from 0 to {}, for example Sleep 0.5", Where, LongestSeconds));
			}
			return FSleepStatement{*Seconds};
		}

		FStatement ParseCall(const FBlueprintFunction& Function, const std::vector<FToken>& Tokens, const std::string& Where)
		{
			// One slot per pin, empty until an argument fills it. With pins A, B and C, the
			// arguments 1 C=3 fill slots 0 and 2, and B falls back to its default.
			std::vector<std::optional<FPinValue>> Values(Function.Pins.size());
			std::size_t NextPositional = 0;
			bool bNamedSeen = false;
			for (std::size_t Index = 1; Index < Tokens.size(); ++Index)
			{
				const FToken& Token = Tokens[Index];
				std::size_t PinIndex = NextPositional;
				if (Token.PinName)
				{
					bNamedSeen = true;
					PinIndex = Function.Pins.size();
					for (std::size_t Candidate = 0; Candidate < Function.Pins.size(); ++Candidate)
					{
						PinIndex = Function.Pins[Candidate].Name == *Token.PinName ? Candidate : PinIndex;
					}
					if (PinIndex == Function.Pins.size())
					{
						throw FUserError(Where + ": " + Function.Name + " has no pin " + Printable(*Token.PinName) + " (velomar-drive list shows its pins)");
					}
					// Catches a pin named twice and also one that a positional argument has
					// already filled.
					if (Values[PinIndex])
					{
						throw FUserError(Where + ": pin " + *Token.PinName + " is given twice");
					}
				}
				else if (bNamedSeen)
				{
					throw FUserError(Where + ": '" + Printable(Token.Text) + "' follows a named pin; put positional arguments first");
				}
				else if (PinIndex >= Function.Pins.size())
				{
					throw FUserError(Where + ": " + Function.Name + " takes " + std::to_string(Function.Pins.size()) + " argument(s), '"
						+ Printable(Token.Text) + "' is one too many");
				}
				else
				{
					++NextPositional;
				}
				Values[PinIndex] = ParseValue(Function.Pins[PinIndex], Token.Text, Where);
			}
			// Holds a pointer to the function, not a copy, so the function must outlive the
			// statement.
			FCallStatement Call{&Function, {}};
			for (std::size_t Index = 0; Index < Values.size(); ++Index)
			{
				// Args ends up with one value per pin, in pin order, so callers can index it by
				// pin however few arguments the line gave.
				Call.Args.push_back(Values[Index] ? *Values[Index] : Function.Pins[Index].Default);
			}
			return Call;
		}
	}

	std::optional<FStatement> ParseScriptLine(const std::string& Line, int LineNumber)
	{
		const std::string Where = "line " + std::to_string(LineNumber);
		const std::vector<FToken> Tokens = Tokenize(Line, Where);
		if (Tokens.empty())
		{
			return std::nullopt;
		}
		if (Tokens[0].PinName)
		{
			throw FUserError(Where + ": a line begins with a function name, not " + *Tokens[0].PinName + "=");
		}
		if (Tokens[0].Text == "Sleep")
		{
			return ParseSleep(Tokens, Where);
		}
		const FBlueprintFunction* const Function = FindBlueprintFunction(Tokens[0].Text);
		if (Function == nullptr)
		{
			throw FUserError(Where + ": unknown function '" + Printable(Tokens[0].Text) + "' (velomar-drive list shows the seven a script calls, first; names are case-sensitive)");
		}
		return ParseCall(*Function, Tokens, Where);
	}
}
