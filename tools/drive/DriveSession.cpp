#include "DriveSession.h"

namespace Velomar
{
	FDriveSession::FDriveSession(std::ostream& Err, bool bColour)
		: Engine([&Err, bColour](const FStandInScreenMessage& Message) {
			Err << (bColour ? "\x1b[31m" : "") << ToUtf8(Message.DebugMessage) << (bColour ? "\x1b[0m" : "") << "\n" << std::flush;
		})
		, Previous(GEngine)
		, Log([&Err](const StandIn::FLogLine& Line) { Err << ToUtf8(StandIn::FormatLogLine(Line)) << "\n" << std::flush; })
	{
		GEngine = &Engine;
	}

	FDriveSession::~FDriveSession()
	{
		GEngine = Previous;
	}

	std::string ToUtf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), static_cast<std::size_t>(Converted.Length()));
	}

	FString FromUtf8(const std::string& Text)
	{
		const FUTF8ToTCHAR Converted(Text.data(), static_cast<int32>(Text.size()));
		return FString(Converted.Length(), Converted.Get());
	}
}
