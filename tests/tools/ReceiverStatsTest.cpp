#include "ReceiverStats.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
	EXPECT_EQ(Stats.RecentRate(Start + 1000ms), 50.0) << "a steady 50 Hz stream reads 50.0";
	Stats.Add(EDatagramKind::Stop, Start + 1300ms);
	Stats.Add(EDatagramKind::Malformed, Start + 1301ms);
	EXPECT_DOUBLE_EQ(Stats.LongestGapMilliseconds(), 300.0);
	EXPECT_GT(Stats.JitterMilliseconds(), 10.0);
	EXPECT_EQ(Stats.MotionCount(), 51u);
	EXPECT_EQ(Stats.BrakeCount(), 1u);
	EXPECT_EQ(Stats.MalformedCount(), 1u);
	EXPECT_EQ(Stats.RecentRate(Start + 5000ms), std::nullopt) << "a stalled game shows no rate";
}

TEST(ReceiverStats, RatesArePerSecondWhateverTheStream)
{
	const FReceiverStats::FClock::time_point Start{};
	// The live rate counts a whole second: it is within one datagram of the stream's rate.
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
		EXPECT_NEAR(Stats.RecentRate(Now).value_or(-1.0), Stream.Hz, 1.0) << Stream.Hz << " Hz, live";
		EXPECT_NEAR(Stats.AverageRate(), Stream.Hz, 0.05) << Stream.Hz << " Hz, whole run";
	}
}

// A burst is as many datagrams as it holds, whatever their spacing: never thousands of hertz
// from three datagrams a fraction of a millisecond apart.
TEST(ReceiverStats, TheLiveRateIsTheLastSecondsDatagrams)
{
	const FReceiverStats::FClock::time_point Start{std::chrono::seconds(100)};
	// Ten bursts of twelve, 10 us apart within a burst, a burst every 100 ms.
	std::vector<std::chrono::microseconds> Bursts;
	for (int Burst = 0; Burst < 10; ++Burst)
	{
		for (int Index = 0; Index < 12; ++Index)
		{
			Bursts.push_back(std::chrono::microseconds(1 + Burst * 100'000 + Index * 10));
		}
	}
	const struct
	{
		const char* Why;
		std::vector<std::chrono::microseconds> Arrivals;
		std::chrono::milliseconds Now;
		std::optional<double> Hz;
	} Cases[] = {
		{"three within 0.5 ms after 21 s of silence", {0us, 21'000'000us, 21'000'250us, 21'000'500us}, 21'020ms, 3.0},
		{"the same three once a second has passed", {0us, 21'000'000us, 21'000'250us, 21'000'500us}, 22'001ms, std::nullopt},
		{"a burst of twelve every 100 ms", Bursts, 1'000ms, 120.0},
		{"one datagram", {0us}, 10ms, std::nullopt},
		{"two datagrams 999 ms apart", {0us, 999'000us}, 999ms, 2.0},
		{"two datagrams a second apart: the first has left the window", {0us, 1'000'000us}, 1'000ms, std::nullopt},
	};
	for (const auto& Case : Cases)
	{
		FReceiverStats Stats;
		for (const std::chrono::microseconds Arrival : Case.Arrivals)
		{
			Stats.Add(EDatagramKind::Motion, Start + Arrival);
		}
		EXPECT_EQ(Stats.RecentRate(Start + Case.Now), Case.Hz) << Case.Why;
	}
}

TEST(ReceiverStats, NothingYet)
{
	const FReceiverStats Stats;
	EXPECT_EQ(Stats.Total(), 0u);
	EXPECT_DOUBLE_EQ(Stats.AverageRate(), 0.0);
	EXPECT_DOUBLE_EQ(Stats.JitterMilliseconds(), 0.0);
}
