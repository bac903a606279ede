// What the engine's platform layer offers about the running process.
#pragma once

#include "HAL/Platform.h"

struct FPlatformProcess
{
	// Gives up the thread for at least Seconds.
	static void Sleep(float Seconds);
};
