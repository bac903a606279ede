#include "DriveSession.h"

#include "StandIn/Utf8.h"

namespace Velomar
{
	FDriveSession::FDriveSession(std::ostream& Err, bool bColour)
		: Engine([&Err, bColour](const FStandInScreenMessage& Message) {
			Err << (bColour ? "\x1b[31m" : "") << StandIn::ToUtf8(Message.DebugMessage) << (bColour ? "\x1b[0m" : "") << "\n" << std::flush;
		})
		, Log([&Err](const StandIn::FLogLine& Line) { Err << StandIn::ToUtf8(StandIn::FormatLogLine(Line)) << "\n" << std::flush; })
	{
	}
}
