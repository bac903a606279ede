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
	EXPECT_NEAR(Stats.RecentRate(Start + 1000ms), 50.0, 0.05) << "a steady 50 Hz stream reads 50.0";
	Stats.Add(EDatagramKind::Stop, Start + 1300ms);
	Stats.Add(EDatagramKind::Malformed, Start + 1301ms);
	EXPECT_DOUBLE_EQ(Stats.LongestGapMilliseconds(), 300.0);
	EXPECT_GT(Stats.JitterMilliseconds(), 10.0);
	EXPECT_EQ(Stats.MotionCount(), 51u);
	EXPECT_EQ(Stats.BrakeCount(), 1u);
	EXPECT_EQ(Stats.MalformedCount(), 1u);
	EXPECT_DOUBLE_EQ(Stats.RecentRate(Start + 5000ms), 0.0) << "a stalled game shows 0 Hz";
}

TEST(ReceiverStats, RatesArePerSecondWhateverTheStream)
{
	const FReceiverStats::FClock::time_point Start{};
	const struct
	{
		double Hz;
		int Count;
	} Streams[] = {{60.0, 300}, {1000.0, 3000}, {30.0, 90}, {1.0 / 0.52, 2}};
	for (const auto& Stream : Streams)
	{
		FReceiverStats Stats;
		const auto Period = std::chrono::duration_cast<FReceiverStats::FClock::duration>(std::chrono::duration<double>(1.0 / Stream.Hz));
		for (int Index = 0; Index < Stream.Count; ++Index)
		{
			Stats.Add(EDatagramKind::Motion, Start + Index * Period);
		}
		const auto Now = Start + (Stream.Count - 1) * Period;
		EXPECT_NEAR(Stats.RecentRate(Now), Stream.Hz, 0.05) << Stream.Hz << " Hz, live";
		EXPECT_NEAR(Stats.AverageRate(), Stream.Hz, 0.05) << Stream.Hz << " Hz, whole run";
	}
}

TEST(ReceiverStats, NothingYet)
{
	const FReceiverStats Stats;
	EXPECT_EQ(Stats.Total(), 0u);
	EXPECT_DOUBLE_EQ(Stats.AverageRate(), 0.0);
	EXPECT_DOUBLE_EQ(Stats.JitterMilliseconds(), 0.0);
}
