// A file the user named, opened for reading: "-" is standard input; a folder, a missing or an
// unreadable file is an FUserError that says which and what to check.
#pragma once

#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace Velomar
{
	class FInputFile
	{
	public:
		// What names the file in messages: "the script", "the geometry".
		FInputFile(const std::string& Path, std::string_view What);

		std::istream& Stream() { return bStandardInput ? StandardInput : File; }

	private:
		std::ifstream File;
		std::istream& StandardInput;
		bool bStandardInput;
	};

	// An empty file to write a copy into and read it back, already deleted so that nothing is
	// left behind however the program ends. What names the copy in the message if none can be made.
	std::unique_ptr<std::fstream> OpenScratchFile(const std::string& What);

	// Skips a UTF-8 byte-order mark, which Windows editors write, at In's position, if there is one.
	void SkipByteOrderMark(std::istream& In);
}
