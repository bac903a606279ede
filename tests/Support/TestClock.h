// Real time as a test makes it pass, for the platform's clock: frozen between the test's
// steps, or running from a point on at a multiple of the wall clock's pace.
#pragma once

#include "HAL/PlatformTime.h"

namespace TestSupport
{
	struct FTestClock
	{
		static inline double Now = 1000.0;
		static inline double RealBase = 0.0;
		static inline double Rate = 0.0;

		static double Read() { return Rate > 0.0 ? Now + (FPlatformTime::Seconds() - RealBase) * Rate : Now; }
		// Frozen at the time it shows now.
		static void Freeze() { RunFromHere(0.0); }
		// From the time it shows now, InRate times as fast as the wall clock.
		static void RunFromHere(const double InRate)
		{
			Now = Read();
			RealBase = FPlatformTime::Seconds();
			Rate = InRate;
		}
	};
}
