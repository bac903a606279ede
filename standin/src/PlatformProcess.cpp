/*
 * Blocks the calling thread for at least the given seconds.
 */
#include "HAL/PlatformProcess.h"

#include <chrono>
#include <thread>

void FPlatformProcess::Sleep(const float Seconds)
{
	std::this_thread::sleep_for(std::chrono::duration<float>(Seconds));
}
