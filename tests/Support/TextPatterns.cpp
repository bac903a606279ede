/*
 * Wraps std::regex so that callers get plain strings: each function compiles its pattern on every
 * call, and matches are copied into groups that no longer depend on the searched text.
 */
#include "TextPatterns.h"

#include <regex>

namespace TestSupport
{
	namespace
	{
		FGroups GroupsOf(const std::smatch& Match)
		{
			FGroups Groups;
			Groups.reserve(Match.size());
			for (const std::ssub_match& Group : Match)
			{
				// Keeps a group that took no part apart from one that matched nothing: (a)|(b) on
				// "b" gives "b", nothing, "b".
				Groups.push_back(Group.matched ? std::optional(Group.str()) : std::nullopt);
			}
			return Groups;
		}
	}

	std::optional<FGroups> MatchWhole(const std::string& Text, const std::string& Pattern)
	{
		std::smatch Match;
		return std::regex_match(Text, Match, std::regex(Pattern)) ? std::optional(GroupsOf(Match)) : std::nullopt;
	}

	std::optional<FGroups> SearchFirst(const std::string& Text, const std::string& Pattern)
	{
		std::smatch Match;
		return std::regex_search(Text, Match, std::regex(Pattern)) ? std::optional(GroupsOf(Match)) : std::nullopt;
	}

	std::vector<FGroups> SearchAll(const std::string& Text, const std::string& Pattern)
	{
		// Named because the iterator keeps a pointer to it; a temporary would be gone before the
		// loop.
		const std::regex Expression(Pattern);
		std::vector<FGroups> Matches;
		for (std::sregex_iterator It(Text.begin(), Text.end(), Expression), End; It != End; ++It)
		{
			Matches.push_back(GroupsOf(*It));
		}
		return Matches;
	}

	std::string ReplaceAll(const std::string& Text, const std::string& Pattern, const std::string& With)
	{
		// With is a format, not literal text: $1 inserts a group and $$ a dollar sign.
		return std::regex_replace(Text, std::regex(Pattern), With);
	}
}
