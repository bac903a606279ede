// The engine's platform clock: real seconds from a fixed point, never stepped back.
#pragma once

#include "HAL/Platform.h"

struct FPlatformTime
{
	// Seconds since a fixed point in the past, from a monotonic clock.
	static double Seconds();
};
