// FCString: C-string helpers on TCHAR text.
#pragma once

#include "HAL/Platform.h"

struct FCString
{
	// Reads a decimal integer the way _wtoi does on Windows: leading white space,
	// an optional sign, digits up to the first other character, 0 without digits.
	// Out-of-range values saturate instead of overflowing.
	static int32 Atoi(const TCHAR* String);
};
