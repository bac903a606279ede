/*
 * Turns tick numbers into due times and, as each tick completes, records its lateness and picks
 * the next tick still ahead of the clock; percentiles are read back from the recorded counts.
 */
#include "Pacing.h"

#include <algorithm>
#include <cmath>

namespace Velomar
{
	FPacer::FPacer(FClock::time_point InStart, double InRateHz)
		: Start(InStart)
		, RateHz(InRateHz)
	{
	}

	FPacer::FClock::time_point FPacer::Deadline(std::uint64_t Tick) const
	{
		// From the tick number each time, so that rounding never accumulates.
		return Start + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(TickSeconds(Tick)));
	}

	double FPacer::LatenessPercentileMilliseconds(double Fraction) const
	{
		// Rounded up to a whole tick: 0.99 of 150 sent wants 149. With nothing sent it is 0, and
		// bucket 0 answers 0 ms.
		const auto Wanted = static_cast<std::uint64_t>(std::ceil(Fraction * static_cast<double>(Sent)));
		std::uint64_t Counted = 0;
		for (std::size_t Bucket = 0; Bucket < LatenessBuckets; ++Bucket)
		{
			Counted += LatenessCounts[Bucket];
			if (Counted >= Wanted)
			{
				return static_cast<double>(Bucket) * BucketMilliseconds;
			}
		}
		return WorstLateness;
	}

	std::uint64_t FPacer::Complete(std::uint64_t Tick, FClock::time_point Now)
	{
		++Sent;
		const double Lateness = std::max(0.0, std::chrono::duration<double, std::milli>(Now - Deadline(Tick)).count());
		WorstLateness = std::max(WorstLateness, Lateness);
		++LatenessCounts[std::min(LatenessBuckets, static_cast<std::size_t>(std::ceil(Lateness / BucketMilliseconds)))];
		std::uint64_t Next = Tick + 1;
		if (Deadline(Next) <= Now)
		{
			const double Elapsed = std::chrono::duration<double>(Now - Start).count();
			// At 1 kHz, tick 5 finishing at 8.4 ms gives floor(8.4) + 1 = 9, so 6, 7 and 8 count
			// as skipped.
			Next = std::max(Next, static_cast<std::uint64_t>(std::floor(Elapsed * RateHz)) + 1);
			while (Deadline(Next) <= Now)
			{
				++Next;
			}
			Skipped += Next - Tick - 1;
		}
		return Next;
	}
}
