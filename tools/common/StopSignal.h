// Ctrl-C and SIGTERM ask a tool to stop cleanly (summary printed, platform eased to neutral).
#pragma once

#include <atomic>

namespace Velomar
{
	// Installs the handlers once; the flag turns true when either signal arrives.
	const std::atomic<bool>& InstallStopSignals();
}
