#include "Pacing.h"

#include <gtest/gtest.h>

using Velomar::FPacer;
using namespace std::chrono_literals;

TEST(Pacer, DeadlinesAreAbsoluteAndDoNotDrift)
{
	const FPacer::FClock::time_point Start{};
	FPacer Pacer(Start, 100.0);
	EXPECT_EQ(Pacer.Deadline(0), Start);
	EXPECT_EQ(Pacer.Deadline(1), Start + 10ms);
	EXPECT_EQ(Pacer.Deadline(100000), Start + 1000s) << "no rounding builds up over many ticks";

	// Each send is late, but the next deadline stays on the grid.
	std::uint64_t Tick = 0;
	for (int Sent = 0; Sent < 5; ++Sent)
	{
		Tick = Pacer.Complete(Tick, Pacer.Deadline(Tick) + 3ms);
	}
	EXPECT_EQ(Tick, 5u);
	EXPECT_EQ(Pacer.Deadline(Tick), Start + 50ms);
	EXPECT_DOUBLE_EQ(Pacer.WorstLatenessMilliseconds(), 3.0);
	EXPECT_EQ(Pacer.SkippedCount(), 0u);
}

TEST(Pacer, MissedDeadlinesAreSkippedNotBurst)
{
	const FPacer::FClock::time_point Start{};
	FPacer Pacer(Start, 100.0);
	// Tick 1 finishes at 45 ms: ticks 2, 3 and 4 (20, 30, 40 ms) are gone; 5 (50 ms) is next.
	EXPECT_EQ(Pacer.Complete(0, Start), 1u);
	EXPECT_EQ(Pacer.Complete(1, Start + 45ms), 5u);
	EXPECT_EQ(Pacer.SkippedCount(), 3u);
	EXPECT_DOUBLE_EQ(Pacer.WorstLatenessMilliseconds(), 35.0);
	// Finishing exactly on the next deadline skips it too: it can no longer be met.
	EXPECT_EQ(Pacer.Complete(5, Start + 60ms), 7u);
	EXPECT_EQ(Pacer.SkippedCount(), 4u);
	EXPECT_EQ(Pacer.SentCount(), 3u);
}

TEST(Pacer, OddRatesKeepTheirPeriod)
{
	const FPacer::FClock::time_point Start{};
	const FPacer Pacer(Start, 60.0);
	EXPECT_NEAR(std::chrono::duration<double>(Pacer.Deadline(60) - Start).count(), 1.0, 1e-9);
	EXPECT_NEAR(std::chrono::duration<double>(Pacer.Deadline(59) - Pacer.Deadline(58)).count(), 1.0 / 60.0, 1e-9);
}

TEST(Pacer, LatenessPercentilesComeFromEveryTick)
{
	const FPacer::FClock::time_point Start{};
	FPacer Pacer(Start, 1000.0);
	std::uint64_t Tick = 0;
	for (int Sent = 0; Sent < 200; ++Sent)
	{
		// 98 ticks in each hundred 0.1 ms late, one 0.5 ms, one 0.9 ms.
		const auto Late = Sent % 100 == 7 ? 900us : Sent % 100 == 3 ? 500us : 100us;
		Tick = Pacer.Complete(Tick, Pacer.Deadline(Tick) + Late);
	}
	EXPECT_NEAR(Pacer.LatenessPercentileMilliseconds(0.5), 0.10, 1e-9);
	EXPECT_NEAR(Pacer.LatenessPercentileMilliseconds(0.99), 0.50, 1e-9);
	EXPECT_NEAR(Pacer.LatenessPercentileMilliseconds(1.0), 0.90, 1e-9);
	EXPECT_NEAR(Pacer.WorstLatenessMilliseconds(), 0.9, 1e-9);
	EXPECT_EQ(Pacer.SkippedCount(), 0u);
}

// A percentile between two ticks takes the later one (nearest rank, rounded up): of ten
// ticks 0.1 to 1.0 ms late, the 95th percentile is the tenth, not the ninth.
TEST(Pacer, APercentileBetweenTwoTicksTakesTheLaterOne)
{
	const FPacer::FClock::time_point Start{};
	FPacer Pacer(Start, 1000.0);
	std::uint64_t Tick = 0;
	for (int Sent = 1; Sent <= 10; ++Sent)
	{
		Tick = Pacer.Complete(Tick, Pacer.Deadline(Tick) + std::chrono::microseconds(100 * Sent));
	}
	EXPECT_NEAR(Pacer.LatenessPercentileMilliseconds(0.95), 1.0, 1e-9);
	EXPECT_NEAR(Pacer.LatenessPercentileMilliseconds(0.5), 0.5, 1e-9);
	EXPECT_NEAR(Pacer.LatenessPercentileMilliseconds(0.05), 0.1, 1e-9);
}
