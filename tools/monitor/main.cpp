#include "MonitorApp.h"
#include "StopSignal.h"

#include <iostream>
#include <unistd.h>

int main(int Argc, char** Argv)
{
	return Velomar::MonitorMain(Argc, Argv, std::cout, std::cerr, Velomar::InstallStopSignals(), ::isatty(STDOUT_FILENO) == 1);
}
