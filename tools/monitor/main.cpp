/*
 * Runs the monitor on standard output and error, with terminal settings only when output goes to a
 * terminal, and returns its result as the exit code.
 */
#include "MonitorApp.h"
#include "StopSignal.h"

#include <cstdlib>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
	std::size_t TerminalColumns()
	{
		winsize Size{};
		// A failed query or a width of 0 falls back to 80.
		return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0 ? Size.ws_col : 80;
	}

	// Colour unless NO_COLOR is set to anything but the empty text (no-color.org).
	bool WantsColor()
	{
		const char* const NoColor = std::getenv("NO_COLOR");
		return NoColor == nullptr || NoColor[0] == '\0';
	}
}

int main(int Argc, char** Argv)
{
	std::optional<Velomar::FTerminal> Terminal;
	if (::isatty(STDOUT_FILENO) == 1)
	{
		Terminal = Velomar::FTerminal{TerminalColumns, WantsColor()};
	}
	return Velomar::MonitorMain(Argc, Argv, std::cout, std::cerr, Velomar::InstallStopSignals(), Terminal);
}
