#pragma once

#include <atomic>
#include <ostream>

namespace Velomar
{
	// The command line of velomar-drive and its subcommands. Returns the exit code.
	int DriveMain(int Argc, const char* const* Argv, std::istream& In, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop,
		bool bErrIsTerminal);
}
