#include "StopSignal.h"

#include <algorithm>
#include <csignal>
#include <thread>

namespace Velomar
{
	namespace
	{
		// A signal handler can only reach state with static storage.
		std::atomic<bool> StopRequested{false};

		void RequestStop(int)
		{
			StopRequested.store(true);
		}
	}

	const std::atomic<bool>& InstallStopSignals()
	{
		// SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM would otherwise end the process with the
		// platform wherever it was.
		// Without SA_RESTART: a read that waits on a silent pipe returns, so the signal is heard.
		struct sigaction Action = {};
		Action.sa_handler = RequestStop;
		::sigemptyset(&Action.sa_mask);
		for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
		{
			::sigaction(Signal, &Action, nullptr);
		}
		return StopRequested;
	}

	bool SleepUnlessStopped(std::chrono::duration<double> Duration, const std::atomic<bool>& Stop)
	{
		// Short slices: a signal must end the wait within a frame, whatever the duration asked.
		constexpr std::chrono::duration<double> Slice = std::chrono::milliseconds(10);
		const auto End = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(Duration);
		while (!Stop.load())
		{
			const auto Now = std::chrono::steady_clock::now();
			if (Now >= End)
			{
				return true;
			}
			std::this_thread::sleep_for(std::min<std::chrono::duration<double>>(End - Now, Slice));
		}
		return false;
	}
}
