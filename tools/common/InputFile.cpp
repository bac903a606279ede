/*
 * Opens the input a user named, either as a plain file stream or through a buffer that waits on a
 * descriptor and gives up when a stop flag turns true. The FInputFile constructor used decides
 * which, and Stream() hands out the one set up. The flag is held by reference, so it must outlive
 * the reader. The free functions help callers around such input: a scratch copy, a skipped
 * byte-order mark, and a test that input and output are not one file.
 */
#include "InputFile.h"

#include "StopSignal.h"
#include "UserError.h"
#include "UserText.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Velomar
{
	namespace
	{
		void RefuseFolder(const std::string& Path, const std::string_view What)
		{
			std::error_code Error;
			// Opening a folder for reading can succeed and fail only at the first read, so it is
			// refused beforehand. With the error code, a path that cannot be examined does not
			// throw here; the open that follows reports it.
			if (std::filesystem::is_directory(Path, Error))
			{
				throw FUserError(std::string(What) + " " + Printable(Path) + " is a folder: give a file");
			}
		}

		std::string Unreadable(const std::string& Path, const std::string_view What)
		{
			return "cannot read " + std::string(What) + " " + Printable(Path) + ": check the path and that it is readable";
		}
	}

	FStopAwareInput::FStopAwareInput(const int InDescriptor, const bool bInOwned, const std::atomic<bool>& InStop)
		: Descriptor(InDescriptor)
		, bOwned(bInOwned)
		, Stop(InStop)
	{
	}

	FStopAwareInput::~FStopAwareInput()
	{
		if (bOwned)
		{
			::close(Descriptor);
		}
	}

	FStopAwareInput::int_type FStopAwareInput::underflow()
	{
		// The stream calls this once the buffer is used up. A false wait means stopped and falls
		// through to the end-of-file return; an interrupted or not-ready read goes back to
		// waiting.
		while (WaitUntilReadable(Descriptor, Stop))
		{
			const ssize_t Got = ::read(Descriptor, Buffer.data(), Buffer.size());
			if (Got > 0)
			{
				setg(Buffer.data(), Buffer.data(), Buffer.data() + Got);
				// The conversion keeps a byte of 0xFF apart from the end-of-file value, which a
				// plain signed char would turn it into.
				return traits_type::to_int_type(Buffer[0]);
			}
			if (Got == 0)
			{
				break;
			}
			if (errno != EINTR && errno != EAGAIN)
			{
				// The stream catches it and turns bad: the caller reports a read that failed.
				throw std::system_error(errno, std::generic_category(), "read");
			}
		}
		return traits_type::eof();
	}

	FStopAwareInput::pos_type FStopAwareInput::seekoff(const off_type Offset, const std::ios_base::seekdir Direction, const std::ios_base::openmode Which)
	{
		if ((Which & std::ios_base::in) == 0)
		{
			return pos_type(off_type(-1));
		}
		// What is buffered but not yet taken was read past the position the caller sees.
		const off_type Unread = egptr() - gptr();
		// With 4096 bytes read and 100 taken, the descriptor stands at 4096 but the caller at 100.
		// Asking for the current position then seeks by 0 - 3996, which lands on 100.
		const off_type From = Direction == std::ios_base::cur ? Offset - Unread : Offset;
		const int Whence = Direction == std::ios_base::beg ? SEEK_SET : Direction == std::ios_base::cur ? SEEK_CUR : SEEK_END;
		const off_t At = ::lseek(Descriptor, From, Whence);
		if (At < 0)
		{
			return pos_type(off_type(-1));
		}
		// Emptying the buffer makes the next read fetch from the new position. A failed seek
		// returns before this and leaves the buffered bytes usable.
		setg(Buffer.data(), Buffer.data(), Buffer.data());
		return pos_type(At);
	}

	FStopAwareInput::pos_type FStopAwareInput::seekpos(const pos_type Position, const std::ios_base::openmode Which)
	{
		return seekoff(off_type(Position), std::ios_base::beg, Which);
	}

	FInputFile::FInputFile(const std::string& Path, const std::string_view What)
		: StandardInput(std::cin)
		, bStandardInput(Path == "-")
	{
		if (!bStandardInput)
		{
			RefuseFolder(Path, What);
			File.open(Path, std::ios::binary);
			if (!File)
			{
				throw FUserError(Unreadable(Path, What));
			}
		}
	}

	FInputFile::FInputFile(const std::string& Path, const std::string_view What, const std::atomic<bool>& Stop)
		: StandardInput(std::cin)
		, bStandardInput(Path == "-")
	{
		if (!bStandardInput)
		{
			RefuseFolder(Path, What);
		}
		const int Descriptor = bStandardInput ? STDIN_FILENO : ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
		if (Descriptor < 0)
		{
			throw FUserError(Unreadable(Path, What));
		}
		// Only a descriptor opened here is owned; standard input stays open when this object goes.
		Opened = std::make_unique<FStopAwareInput>(Descriptor, !bStandardInput, Stop);
		// Heard was built without a buffer and so starts out bad; setting one also clears that
		// state.
		Heard.rdbuf(Opened.get());
	}

	std::unique_ptr<std::fstream> OpenScratchFile(const std::string& What)
	{
		const std::filesystem::path Folder = std::filesystem::temp_directory_path();
		std::string Path = (Folder / "velomar-scratch-XXXXXX").string();
		// mkstemp writes the name it chose over the X's, so Path must be a modifiable string.
		const int Descriptor = ::mkstemp(Path.data());
		if (Descriptor < 0)
		{
			throw FUserError("cannot keep a copy of " + What + " in " + Printable(Folder.string()) + ": check that it is writable and has room");
		}
		// A standard stream cannot adopt the descriptor, so the file is opened again by name. This
		// must come before the removal, after which the open stream is the only way to it.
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
		// peek gives a byte as 0 to 255, so the mark's bytes must be made unsigned or they would
		// never match where char is signed.
		while (Matched < Mark.size() && In.peek() == static_cast<unsigned char>(Mark[Matched]))
		{
			In.get();
			++Matched;
		}
		// Not a mark after all: the bytes are the text's own.
		for (; Matched > 0 && Matched < Mark.size(); --Matched)
		{
			// For a text starting EF BB 41, Matched is 2 and two bytes are put back. A full match
			// leaves it at 3, which the loop's condition excludes, so the mark stays skipped.
			In.unget();
		}
	}

	bool IsSameFile(const std::string& Input, const std::string& Output)
	{
		// This lets standard input redirected from a file be compared with the output like any
		// other path.
		const std::filesystem::path In = Input == "-" ? std::filesystem::path("/dev/stdin") : std::filesystem::path(Input);
		std::error_code Error;
		if (std::filesystem::exists(In, Error) && std::filesystem::exists(Output, Error))
		{
			// Writing a device twice destroys nothing.
			return std::filesystem::is_regular_file(Output, Error) && std::filesystem::equivalent(In, Output, Error);
		}
		// The output or the input is missing, so there is no identity to compare. This resolves
		// the part of the path that exists and keeps the rest as spelt.
		const std::filesystem::path Where = std::filesystem::weakly_canonical(Output, Error);
		// Error is tested twice because the second call overwrites what the first one left. A path
		// that cannot be resolved counts as a different file.
		return !Error && Where == std::filesystem::weakly_canonical(In, Error) && !Error;
	}
}
