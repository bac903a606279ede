// The driver's opt-in real-time mode: the pacing thread under SCHED_FIFO where the system
// permits it, memory locked and a small timer slack, so that a 1 kHz stream keeps its
// deadlines on a loaded machine.
#pragma once

#include <string>

namespace Velomar
{
	// Empty when both took effect; otherwise what did not, why, and how to permit it.
	std::string EnterRealTime();
}
