// Where the plug-in's diagnostics go while velomar-drive runs: each on-screen message
// as one line holding exactly its text (on a terminal coloured by what it says: a success
// green, a failure red), each log line as
// "Category: Verbosity: Text", both on Err. A line that repeats the one before it on its
// stream is counted, not printed again: a wave with nobody listening says so once.
#pragma once

#include "StandIn/LogOutput.h"
#include "StandIn/ScopedEngine.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace Velomar
{
	class FDriveSession
	{
	public:
		FDriveSession(std::ostream& Err, bool bColour);
		~FDriveSession();
		FDriveSession(const FDriveSession&) = delete;
		FDriveSession& operator=(const FDriveSession&) = delete;

		// On-screen messages so far: every failed send shows one, a good one shows none.

	private:
		struct FStream
		{
			std::string Last;
			std::uint64_t Repeats = 0;
			std::uint64_t Count = 0;
		};
		void Write(FStream& Stream, const std::string& Text, bool bColour);
		void FlushRepeats(FStream& Stream);

		std::ostream& Err;
		FStream Screen;
		FStream Log;
		StandIn::FScopedEngine Engine;
		StandIn::FScopedLogOutput LogOutput;
	};
}
