// A file the user named, opened for reading: "-" is standard input; a folder, a missing or an
// unreadable file is an FUserError that says which and what to check.
#pragma once

#include "UserError.h"

#include <array>
#include <atomic>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <streambuf>
#include <string_view>

namespace Velomar
{
	// Reads a descriptor, waiting for it in a way a stop signal ends at once: the standard
	// library's read retries when a signal interrupts it, so a silent pipe would never let go.
	// Stopped, it reads as the end; a failed read makes the stream bad. Seeks where the
	// descriptor can.
	class FStopAwareInput : public std::streambuf
	{
	public:
		// Owns Descriptor when bOwned: closes it at the end.
		FStopAwareInput(int InDescriptor, bool bInOwned, const std::atomic<bool>& InStop);
		~FStopAwareInput() override;
		FStopAwareInput(const FStopAwareInput&) = delete;
		FStopAwareInput& operator=(const FStopAwareInput&) = delete;

	protected:
		int_type underflow() override;
		pos_type seekoff(off_type Offset, std::ios_base::seekdir Direction, std::ios_base::openmode Which) override;
		pos_type seekpos(pos_type Position, std::ios_base::openmode Which) override;

	private:
		int Descriptor;
		bool bOwned;
		const std::atomic<bool>& Stop;
		std::array<char, 4096> Buffer{};
	};

	class FInputFile
	{
	public:
		// What names the file in messages: "the script", "the geometry".
		FInputFile(const std::string& Path, std::string_view What);
		// Read so that Stop turning true ends a wait for more at once, a pipe by path too.
		FInputFile(const std::string& Path, std::string_view What, const std::atomic<bool>& Stop);

		std::istream& Stream() { return Opened ? Heard : bStandardInput ? StandardInput : static_cast<std::istream&>(File); }

	private:
		std::ifstream File;
		std::unique_ptr<FStopAwareInput> Opened;
		std::istream Heard{nullptr};
		std::istream& StandardInput;
		bool bStandardInput;
	};

	// An empty file to write a copy into and read it back, already deleted so that nothing is
	// left behind however the program ends. What names the copy in the message if none can be made.
	std::unique_ptr<std::fstream> OpenScratchFile(const std::string& What);

	// Skips a UTF-8 byte-order mark, which Windows editors write, at In's position, if there is one.
	void SkipByteOrderMark(std::istream& In);

	// Whether Output names the regular file Input names, however each is spelt ('-' is
	// standard input); an output not written yet, by where it would be.
	bool IsSameFile(const std::string& Input, const std::string& Output);
}
