// Regular expressions over the project's own texts (headers, README, terminal output), for the
// tests that read them. They live in one translation unit: std::regex costs seconds of compile
// time, and as much again of lint, in every file that instantiates it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace TestSupport
{
	// A match's groups, the whole match first: each group's text, or nothing where it took no part.
	using FGroups = std::vector<std::optional<std::string>>;

	// Pattern (ECMAScript) matching the whole of Text; nothing when it does not.
	std::optional<FGroups> MatchWhole(const std::string& Text, const std::string& Pattern);
	// The first match of Pattern within Text.
	std::optional<FGroups> SearchFirst(const std::string& Text, const std::string& Pattern);
	// Every match of Pattern within Text, in order.
	std::vector<FGroups> SearchAll(const std::string& Text, const std::string& Pattern);
	// Text with every match of Pattern replaced by With.
	std::string ReplaceAll(const std::string& Text, const std::string& Pattern, const std::string& With);
}
