#include "StopSignal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <poll.h>
#include <pthread.h>

namespace Velomar
{
	namespace
	{
		// A signal handler can only reach state with static storage.
		std::atomic<bool> StopRequested{false};
		std::atomic<int> StopsHeard{0};
		std::atomic<bool> RepeatSaid{false};

		void RequestStop(const int Signal)
		{
			StopRequested.store(true);
			// Each write to a reader gone raises another SIGPIPE: not someone asking again.
			if (Signal != SIGPIPE)
			{
				StopsHeard.fetch_add(1);
			}
		}

		sigset_t StopSignals()
		{
			sigset_t Signals;
			::sigemptyset(&Signals);
			for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
			{
				::sigaddset(&Signals, Signal);
			}
			return Signals;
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
		const sigset_t Signals = StopSignals();
		for (int Signal = 1; Signal < NSIG; ++Signal)
		{
			if (::sigismember(&Signals, Signal) == 1)
			{
				::sigaction(Signal, &Action, nullptr);
			}
		}
		// A parent may have started us with them blocked: a stop it sent already is heard now.
		::pthread_sigmask(SIG_UNBLOCK, &Signals, nullptr);
		return StopRequested;
	}

	bool StopRepeated()
	{
		return StopsHeard.load() > 1 && !RepeatSaid.exchange(true);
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

	bool WaitUntilReadable(const int Descriptor, const std::atomic<bool>& Stop)
	{
		// The signals stay blocked from the look at Stop until ppoll opens them: one that
		// comes in between is pending, and ends the wait at once instead of being missed.
		const sigset_t Signals = StopSignals();
		sigset_t Before;
		::pthread_sigmask(SIG_BLOCK, &Signals, &Before);
		sigset_t Waiting = Before;
		for (int Signal = 1; Signal < NSIG; ++Signal)
		{
			if (::sigismember(&Signals, Signal) == 1)
			{
				::sigdelset(&Waiting, Signal);
			}
		}
		// Another thread may take the signal: the flag is looked at again every slice.
		constexpr timespec Slice{0, 100'000'000};
		pollfd Wait{Descriptor, POLLIN, 0};
		while (!Stop.load())
		{
			const int Ready = ::ppoll(&Wait, 1, &Slice, &Waiting);
			// Readable, at its end or failed: the read that follows says which.
			if (Ready > 0 || (Ready < 0 && errno != EINTR))
			{
				break;
			}
		}
		::pthread_sigmask(SIG_SETMASK, &Before, nullptr);
		return !Stop.load();
	}
}
