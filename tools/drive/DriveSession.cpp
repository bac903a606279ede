#include "DriveSession.h"

#include "StandIn/Utf8.h"
#include "UserText.h"

#include <fmt/format.h>

namespace Velomar
{
	FDriveSession::FDriveSession(std::ostream& InErr, bool bColour)
		: Err(InErr)
		, Engine([this, bColour](const FStandInScreenMessage& Message) { Write(Screen, StandIn::ToUtf8(Message.DebugMessage), bColour); })
		, LogOutput([this](const StandIn::FLogLine& Line) { Write(Log, StandIn::ToUtf8(StandIn::FormatLogLine(Line)), false); })
	{
	}

	FDriveSession::~FDriveSession()
	{
		FlushRepeats(Screen);
		FlushRepeats(Log);
	}

	void FDriveSession::Write(FStream& Stream, const std::string& Text, bool bColour)
	{
		++Stream.Count;
		if (Stream.Count > 1 && Text == Stream.Last)
		{
			++Stream.Repeats;
			return;
		}
		FlushRepeats(Stream);
		Stream.Last = Text;
		Err << (bColour ? "\x1b[31m" : "") << Text << (bColour ? "\x1b[0m" : "") << "\n" << std::flush;
	}

	void FDriveSession::FlushRepeats(FStream& Stream)
	{
		if (Stream.Repeats > 0)
		{
			Err << fmt::format("  (repeated {} more time{}: {})\n", Stream.Repeats, Stream.Repeats == 1 ? "" : "s", Printable(Stream.Last)) << std::flush;
			Stream.Repeats = 0;
		}
	}
}
