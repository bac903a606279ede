#include "DriveSession.h"

#include "StandIn/Utf8.h"
#include "UserText.h"

#include <fmt/format.h>

namespace Velomar
{
	namespace
	{
		// The plug-in shows every message in red; a terminal is told by what each says: the
		// start and the sends that succeeded green, the address it read plain, the rest red.
		std::string_view ColourOf(std::string_view Text)
		{
			if (Text.starts_with("RemoteAddress From "))
			{
				return {};
			}
			const bool bSucceeded = Text.find("Successfully") != std::string_view::npos || Text.find("Succcess") != std::string_view::npos;
			return bSucceeded ? "\x1b[32m" : "\x1b[31m";
		}
	}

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
		const std::string_view Colour = bColour ? ColourOf(Text) : std::string_view();
		Err << Colour << Text << (Colour.empty() ? "" : "\x1b[0m") << "\n" << std::flush;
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
