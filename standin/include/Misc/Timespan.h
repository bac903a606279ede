#pragma once

#include "HAL/Platform.h"

// A time span in ticks of 100 nanoseconds, as in the engine.
struct FTimespan
{
	int64 Ticks = 0;

	constexpr FTimespan() = default;
	constexpr explicit FTimespan(int64 InTicks)
		: Ticks(InTicks)
	{
	}

	static constexpr FTimespan FromMilliseconds(double Milliseconds) { return FTimespan(static_cast<int64>(Milliseconds * 10000.0)); }
	static constexpr FTimespan FromSeconds(double Seconds) { return FTimespan(static_cast<int64>(Seconds * 10000000.0)); }
	constexpr double GetTotalMilliseconds() const { return static_cast<double>(Ticks) / 10000.0; }
};
