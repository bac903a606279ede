// velomar-drive run: a script checked whole before its first call, then run call by call
// through the plug-in, the platform eased home however it ends.
#pragma once

#include "Pacing.h"
#include "VelomarGuardParameters.h"

#include <atomic>
#include <istream>
#include <ostream>

namespace Velomar
{
	struct FScriptOptions
	{
		FVelomarGuardParameters Guard;
		// Without it, a StartUDPSender towards a broadcast or multicast address or 0.0.0.0 (its pins
		// and IP configuration file together) is refused: before anything runs, and as it starts.
		bool bAllowBroadcast = false;
		// What the eases home are paced by.
		FDriveClock Clock;
	};

	int RunScript(std::istream& Script, const FScriptOptions& Options, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);
}
