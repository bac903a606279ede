#include "ReceiverStats.h"

#include <gtest/gtest.h>

using namespace Velomar;
using namespace std::chrono_literals;

TEST(ReceiverStats, RateJitterAndTheLongestGap)
{
	FReceiverStats Stats;
	const FReceiverStats::FClock::time_point Start{};
	// 50 Hz for one second, then a stall of 300 ms, then one more datagram.
	for (int Index = 0; Index <= 50; ++Index)
	{
		Stats.Add(EDatagramKind::Motion, Start + Index * 20ms);
	}
	EXPECT_NEAR(Stats.AverageRate(), 50.0, 1e-9);
	EXPECT_NEAR(Stats.JitterMilliseconds(), 0.0, 1e-9) << "a steady sender has no jitter";
	EXPECT_DOUBLE_EQ(Stats.RecentRate(Start + 1000ms), 51.0) << "arrivals in the last second, both ends included";
	Stats.Add(EDatagramKind::Stop, Start + 1300ms);
	Stats.Add(EDatagramKind::Malformed, Start + 1301ms);
	EXPECT_DOUBLE_EQ(Stats.LongestGapMilliseconds(), 300.0);
	EXPECT_GT(Stats.JitterMilliseconds(), 10.0);
	EXPECT_EQ(Stats.MotionCount(), 51u);
	EXPECT_EQ(Stats.BrakeCount(), 1u);
	EXPECT_EQ(Stats.MalformedCount(), 1u);
	EXPECT_DOUBLE_EQ(Stats.RecentRate(Start + 5000ms), 0.0) << "a stalled game shows 0 Hz";
}

TEST(ReceiverStats, NothingYet)
{
	const FReceiverStats Stats;
	EXPECT_EQ(Stats.Total(), 0u);
	EXPECT_DOUBLE_EQ(Stats.AverageRate(), 0.0);
	EXPECT_DOUBLE_EQ(Stats.JitterMilliseconds(), 0.0);
}
