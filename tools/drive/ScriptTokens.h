// A script line split into its words: white space between them, double quotes grouping a
// text ("" is the empty text), Pin=value naming a pin, '#' beginning a comment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Velomar
{
	struct FToken
	{
		std::string Text;
		std::optional<std::string> PinName; // for Pin=value
	};

	// Throws FUserError, naming Where and the column, for a quote that is not closed.
	std::vector<FToken> Tokenize(const std::string& Line, const std::string& Where);
}
