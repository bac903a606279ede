#include "DriveApp.h"
#include "ExitCodes.h"
#include "StopSignal.h"

#include <iostream>
#include <new>
#include <unistd.h>

int main(int Argc, char** Argv)
{
	try
	{
		return Velomar::DriveMain(Argc, Argv, std::cin, std::cout, std::cerr, Velomar::InstallStopSignals(), ::isatty(STDERR_FILENO) == 1);
	}
	catch (const std::bad_alloc&)
	{
		std::cerr << "velomar-drive: out of memory: use a smaller file, or raise the memory limit (ulimit -v, ulimit -l with --realtime)\n";
		return Velomar::ExitCode::WorkFailed;
	}
}
