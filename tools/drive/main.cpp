#include "DriveApp.h"
#include "StopSignal.h"

#include <iostream>
#include <unistd.h>

int main(int Argc, char** Argv)
{
	return Velomar::DriveMain(Argc, Argv, std::cin, std::cout, std::cerr, Velomar::InstallStopSignals(), ::isatty(STDERR_FILENO) == 1);
}
