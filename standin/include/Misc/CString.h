// FCString: C-string helpers on TCHAR text.
#pragma once

#include "HAL/Platform.h"

struct FCString
{
	// A decimal integer as the C library reads it: leading white space, an optional sign,
	// digits up to the first other character, 0 without digits. Beyond the type's range the
	// answer differs per platform, as in the engine: here, Linux's.
	static int32 Atoi(const TCHAR* String);
	static int64 Atoi64(const TCHAR* String);
};
