// Where the plug-in's diagnostics go while velomar-drive runs: each on-screen message
// as one line holding exactly its text (red on a terminal), each log line as
// "Category: Verbosity: Text", both on Err.
#pragma once

#include "StandIn/LogOutput.h"
#include "StandIn/ScopedEngine.h"

#include <ostream>

namespace Velomar
{
	class FDriveSession
	{
	public:
		FDriveSession(std::ostream& Err, bool bColour);

	private:
		StandIn::FScopedEngine Engine;
		StandIn::FScopedLogOutput Log;
	};
}
