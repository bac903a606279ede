// Where the plug-in's diagnostics go while velomar-drive runs: each on-screen message
// as one line holding exactly its text (red on a terminal), each log line as
// "Category: Verbosity: Text", both on Err.
#pragma once

#include "Engine/Engine.h"
#include "StandIn/LogOutput.h"

#include <ostream>

namespace Velomar
{
	class FDriveSession
	{
	public:
		FDriveSession(std::ostream& Err, bool bColour);
		~FDriveSession();
		FDriveSession(const FDriveSession&) = delete;
		FDriveSession& operator=(const FDriveSession&) = delete;

	private:
		UEngine Engine;
		UEngine* Previous;
		StandIn::FScopedLogOutput Log;
	};
}
