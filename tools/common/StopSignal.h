// Ctrl-C, SIGTERM, SIGHUP (the terminal went away), SIGPIPE (the reader of our output went
// away), SIGQUIT (Ctrl-\), SIGUSR1, SIGUSR2 and SIGALRM ask a tool to stop cleanly: summary
// printed, platform eased to neutral.
#pragma once

#include <atomic>
#include <chrono>

namespace Velomar
{
	// Installs the handlers once; the flag turns true when any of the signals arrives.
	const std::atomic<bool>& InstallStopSignals();

	// True once: the first time it is asked after a second stop signal came, so that what the
	// tool does about it is said once, however many come.
	bool StopRepeated();

	// Sleeps for Duration, or less when Stop turns true; returns false when stopped.
	bool SleepUnlessStopped(std::chrono::duration<double> Duration, const std::atomic<bool>& Stop);

	// Waits until Descriptor can be read (or is at its end, or failed), or Stop turns true,
	// however near to the start of the wait the signal comes; returns false when stopped.
	bool WaitUntilReadable(int Descriptor, const std::atomic<bool>& Stop);
}
