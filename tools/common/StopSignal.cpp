#include "StopSignal.h"

#include <csignal>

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
		std::signal(SIGINT, RequestStop);
		std::signal(SIGTERM, RequestStop);
		return StopRequested;
	}
}
