#pragma once

#include "CoreMinimal.h"

namespace VelomarSixAxis
{
	// What the IP configuration file says; empty and 0 where it says nothing.
	struct FIPConfigValues
	{
		FString RemoteIP;
		// Wider than a port so that a value beyond int32 is seen, and rejected, as it is.
		int64 RemotePort = 0;
	};

	// Reads ProjectDir/Content/IPConfig line by line: lines "RemoteIP:<text>" and
	// "RemotePort:<number>", keys in any case, the last line of a key wins. A missing or
	// unreadable file says nothing.
	FIPConfigValues ReadIPConfig(const FString& IPConfig);

	// The same reading of a file's bytes already in memory.
	FIPConfigValues ParseIPConfig(const uint8* Data, int64 Count);
}
