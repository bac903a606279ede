// Sending at a steady rate against absolute deadlines: tick K is due at Start + K / Rate,
// however late earlier ticks were, so the schedule never drifts. A tick whose deadline
// has already passed when the previous one finishes is skipped, not sent in a burst.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace Velomar
{
	class FPacer
	{
	public:
		using FClock = std::chrono::steady_clock;

		FPacer(FClock::time_point InStart, double InRateHz);

		FClock::time_point Deadline(std::uint64_t Tick) const;
		// Seconds from Start to the deadline of Tick.
		double TickSeconds(std::uint64_t Tick) const { return static_cast<double>(Tick) / RateHz; }

		// Tick was sent at Now; returns the next tick to send.
		std::uint64_t Complete(std::uint64_t Tick, FClock::time_point Now);

		std::uint64_t SentCount() const { return Sent; }
		std::uint64_t SkippedCount() const { return Skipped; }
		double WorstLatenessMilliseconds() const { return WorstLateness; }
		// The lateness that Fraction (0.5, 0.99) of the sent ticks kept within, to 10 microseconds.
		double LatenessPercentileMilliseconds(double Fraction) const;

	private:
		// Lateness counted in 10-microsecond buckets up to 100 ms, then one for the rest:
		// percentiles of a day-long run at 1 kHz without keeping every sample.
		static constexpr std::size_t LatenessBuckets = 10001;
		static constexpr double BucketMilliseconds = 0.01;
		std::vector<std::uint64_t> LatenessCounts = std::vector<std::uint64_t>(LatenessBuckets + 1);

		FClock::time_point Start;
		double RateHz;
		std::uint64_t Sent = 0;
		std::uint64_t Skipped = 0;
		double WorstLateness = 0.0;
	};

	// The time the driver's loops read and wait for: the steady clock's, or a test's own, so
	// that a stall can be made where it matters rather than waited for.
	struct FDriveClock
	{
		std::function<FPacer::FClock::time_point()> Now = [] { return FPacer::FClock::now(); };
		std::function<void(FPacer::FClock::time_point)> SleepUntil = [](FPacer::FClock::time_point At) { std::this_thread::sleep_until(At); };
	};
}
