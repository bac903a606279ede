#include "ScriptReading.h"

#include "InputFile.h"
#include "UserError.h"

#include <fmt/format.h>

namespace Velomar
{
	namespace
	{
		// Longer lines are refused unread: no script line needs more, and a runaway file must not
		// take the machine's memory before it is refused.
		constexpr std::size_t MaxLineBytes = 4096;
	}

	std::optional<std::string> ReadBoundedLine(std::istream& In, int LineNumber)
	{
		std::string Line;
		char Character = 0;
		bool bAny = false;
		while (In.get(Character))
		{
			bAny = true;
			if (Character == '\n')
			{
				return Line;
			}
			if (Line.size() == MaxLineBytes)
			{
				throw FUserError(fmt::format("line {}: longer than {} bytes; a script line holds one call", LineNumber, MaxLineBytes));
			}
			Line += Character;
		}
		return bAny ? std::optional(Line) : std::nullopt;
	}

	FSecondReading::FSecondReading()
		: Copy(OpenScratchFile("the script"))
	{
	}

	std::istream& FSecondReading::Rewound()
	{
		Copy->clear();
		Copy->seekg(0);
		return *Copy;
	}
}
