#include "MonitorApp.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
	// A signal handler can only reach state with static storage.
	std::atomic<bool> StopRequested{false};

	void RequestStop(int)
	{
		StopRequested.store(true);
	}
}

int main(int Argc, char** Argv)
{
	std::signal(SIGINT, RequestStop);
	std::signal(SIGTERM, RequestStop);
	return Velomar::MonitorMain(Argc, Argv, std::cout, std::cerr, StopRequested, ::isatty(STDOUT_FILENO) == 1);
}
