#pragma once

#include "HAL/Platform.h"

struct FGenericPlatformString
{
	// Reports characters that a conversion to 8-bit text replaced, in the engine's own log.
	static void LogBogusChars(const TCHAR* Source, int32 SourceLength);
};
