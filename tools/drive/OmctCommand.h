// velomar-drive omct: the objective motion cueing test on the command line.
#pragma once

#include <CLI/CLI.hpp>

#include <atomic>
#include <ostream>

namespace Velomar
{
	// Adds the subcommand to App; its callback sets Result to its exit code.
	void AddOmctCommand(CLI::App& App, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop, bool bErrIsTerminal, int& Result);
}
