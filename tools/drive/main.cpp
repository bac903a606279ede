#include "DriveApp.h"
#include "ExitCodes.h"
#include "InputFile.h"
#include "StopSignal.h"

#include <iostream>
#include <new>
#include <unistd.h>

int main(int Argc, char** Argv)
{
	try
	{
		const std::atomic<bool>& Stop = Velomar::InstallStopSignals();
		// Standard input as a script: a stop is heard while it waits, and before it first reads.
		Velomar::FInputFile StandardInput("-", "standard input", Stop);
		return Velomar::DriveMain(Argc, Argv, StandardInput.Stream(), std::cout, std::cerr, Stop, ::isatty(STDERR_FILENO) == 1);
	}
	catch (const std::bad_alloc&)
	{
		std::cerr << "velomar-drive: out of memory: use a smaller file, or raise the memory limit (ulimit -v, ulimit -l with --realtime)\n";
		return Velomar::ExitCode::WorkFailed;
	}
}
