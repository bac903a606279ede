// A script read line by line in bounded memory, whatever its length and wherever it comes
// from (a pipe that never ends included), and the copy of it that the run reads again.
#pragma once

#include "ScriptLine.h"

#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace Velomar
{
	struct FScriptLine
	{
		int LineNumber;
		FStatement Statement;
	};

	// One line, or nothing at the end; throws FUserError for a line too long for any call.
	std::optional<std::string> ReadBoundedLine(std::istream& In, int LineNumber);

	// Each line to OnLine (blank and comment lines too), and each statement to Handle until
	// it returns false: memory stays the same whatever the script's length.
	template <typename FOnLine, typename FHandle>
	void ForEachStatement(std::istream& Script, FOnLine&& OnLine, FHandle&& Handle)
	{
		int LineNumber = 1;
		for (std::optional<std::string> Line; (Line = ReadBoundedLine(Script, LineNumber)); ++LineNumber)
		{
			OnLine(*Line);
			if (std::optional<FStatement> Statement = ParseScriptLine(*Line, LineNumber))
			{
				if (!Handle(FScriptLine{LineNumber, std::move(*Statement)}))
				{
					return;
				}
			}
		}
	}

	// The script once more for the run: a copy made while it was checked, so that the run
	// executes the very text that was checked, whatever becomes of the file meanwhile.
	class FSecondReading
	{
	public:
		FSecondReading();

		// Called with each line as it is checked.
		void Keep(const std::string& Line) { *Copy << Line << '\n'; }

		// The copy from its first line, for the run.
		std::istream& Rewound();

		bool IsGood() const { return Copy->good(); }

	private:
		std::unique_ptr<std::fstream> Copy;
	};
}
