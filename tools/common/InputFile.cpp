#include "InputFile.h"

#include "UdpReceiver.h"
#include "UserText.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <unistd.h>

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

	std::unique_ptr<std::fstream> OpenScratchFile(const std::string& What)
	{
		const std::filesystem::path Folder = std::filesystem::temp_directory_path();
		std::string Path = (Folder / "velomar-scratch-XXXXXX").string();
		const int Descriptor = ::mkstemp(Path.data());
		if (Descriptor < 0)
		{
			throw FUserError("cannot keep a copy of " + What + " in " + Printable(Folder.string()) + ": check that it is writable and has room");
		}
		auto File = std::make_unique<std::fstream>(Path, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
		::close(Descriptor);
		std::filesystem::remove(Path);
		if (!*File)
		{
			throw FUserError("cannot keep a copy of " + What + " in " + Printable(Folder.string()) + ": check that it is writable and has room");
		}
		return File;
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
