/*
 * Splits one script line into words in a single left-to-right scan: each turn skips white space,
 * returns at the end or at a '#', takes a pin name if there is one, then gathers text up to the
 * next white space outside quotes.
 */
#include "ScriptTokens.h"

#include "UserError.h"

namespace Velomar
{
	namespace
	{
		bool IsNameStart(char Character)
		{
			return (Character >= 'A' && Character <= 'Z') || (Character >= 'a' && Character <= 'z') || Character == '_';
		}

		bool IsNameChar(char Character)
		{
			return IsNameStart(Character) || (Character >= '0' && Character <= '9');
		}
	}

	std::vector<FToken> Tokenize(const std::string& Line, const std::string& Where)
	{
		std::vector<FToken> Tokens;
		std::size_t Index = 0;
		while (true)
		{
			while (Index < Line.size() && (Line[Index] == ' ' || Line[Index] == '\t' || Line[Index] == '\r'))
			{
				++Index;
			}
			if (Index >= Line.size() || Line[Index] == '#')
			{
				return Tokens;
			}
			FToken Token;
			std::size_t NameEnd = Index;
			while (NameEnd < Line.size() && IsNameChar(Line[NameEnd]))
			{
				++NameEnd;
			}
			// The name must touch its '=' and not begin with a digit: Speed=5 gives the pin Speed,
			// while 2=5 stays whole as text.
			if (NameEnd > Index && IsNameStart(Line[Index]) && NameEnd < Line.size() && Line[NameEnd] == '=')
			{
				Token.PinName = Line.substr(Index, NameEnd - Index);
				Index = NameEnd + 1;
			}
			while (Index < Line.size() && Line[Index] != ' ' && Line[Index] != '\t' && Line[Index] != '\r')
			{
				if (Line[Index] == '"')
				{
					const std::size_t Close = Line.find('"', Index + 1);
					if (Close == std::string::npos)
					{
						throw FUserError(Where + ": the quote opened at column " + std::to_string(Index + 1) + " is not closed");
					}
					// Quoted pieces join whatever touches them, so a"b c"d is the one text ab cd.
					Token.Text += Line.substr(Index + 1, Close - Index - 1);
					Index = Close + 1;
				}
				else
				{
					Token.Text += Line[Index++];
				}
			}
			Tokens.push_back(std::move(Token));
		}
	}
}
