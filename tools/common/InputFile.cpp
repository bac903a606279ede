#include "InputFile.h"

#include "UdpReceiver.h"
#include "UserText.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace Velomar
{
	FInputFile::FInputFile(const std::string& Path, const std::string_view What)
		: StandardInput(std::cin)
		, bStandardInput(Path == "-")
	{
		if (!bStandardInput)
		{
			std::error_code Error;
			if (std::filesystem::is_directory(Path, Error))
			{
				throw FUserError(std::string(What) + " " + Printable(Path) + " is a folder: give a file");
			}
			File.open(Path, std::ios::binary);
			if (!File)
			{
				throw FUserError("cannot read " + std::string(What) + " " + Printable(Path) + ": check the path and that it is readable");
			}
		}
	}

	void SkipByteOrderMark(std::istream& In)
	{
		constexpr std::string_view Mark = "\xEF\xBB\xBF";
		std::size_t Matched = 0;
		while (Matched < Mark.size() && In.peek() == static_cast<unsigned char>(Mark[Matched]))
		{
			In.get();
			++Matched;
		}
		// Not a mark after all: the bytes are the text's own.
		for (; Matched > 0 && Matched < Mark.size(); --Matched)
		{
			In.unget();
		}
	}
}
