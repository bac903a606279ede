// The rider's limits checked from arrivals alone, against values worked by hand: move.Z rides
// on the wire's z, a count of which is 50/1024 mm with a 50 mm limit.
#include "SpeedCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace Velomar;

namespace
{
	struct FArrival
	{
		double Seconds;
		int ZCounts;
	};

	// The verdict on the last arrival, and how many were too fast and too sharp in all.
	struct FOutcome
	{
		FSpeedVerdict Last;
		std::uint64_t TooFast;
		std::uint64_t TooSharp;
	};

	FOutcome CheckAll(const std::vector<FArrival>& Arrivals)
	{
		FSpeedCheck Check(FGameLimits{{100, 80, 50}, {10, 12, 20}}, FRiderLimits{{{100.0, 20.0}}, {{1000.0, 200.0}}});
		const std::chrono::steady_clock::time_point Start;
		FSpeedVerdict Last;
		for (const FArrival& Arrival : Arrivals)
		{
			const auto At = Start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(Arrival.Seconds));
			Last = Check.Check({0, 0, Arrival.ZCounts, 0, 0, 0}, At);
		}
		return {Last, Check.TooFastCount(), Check.TooSharpCount()};
	}
}

TEST(SpeedCheck, SpeedAndItsChangeAgainstTheLimitsWithTheWiresRoundingForgiven)
{
	// 1 mm is 20.48 counts. 80 mm/s at 50 Hz: 1.6 mm, 32.77 counts, per 20 ms.
	std::vector<FArrival> Steady;
	Steady.reserve(10);
	for (int Tick = 0; Tick < 10; ++Tick)
	{
		Steady.push_back({Tick * 0.02, static_cast<int>(Tick * 32.768)});
	}
	const struct
	{
		const char* Why;
		std::vector<FArrival> Arrivals;
		const char* TooFast;
		const char* TooSharp;
	} Cases[] = {
		{"a steady 80 mm/s", Steady, "", ""},
		{"10 mm in 20 ms, 500 mm/s", {{0.0, 0}, {0.02, 0}, {0.04, 205}}, "move.Z", "move.Z"},
		{"from rest to 60 mm/s in 20 ms, 3000 mm/s^2", {{0.0, 0}, {0.02, 0}, {0.04, 25}}, "", "move.Z"},
		{"one count back and forth at 1 kHz, the wire's rounding", {{0.0, 0}, {0.001, 1}, {0.002, 0}, {0.003, 1}, {0.004, 0}}, "", ""},
		{"two at the same instant", {{0.0, 0}, {0.0, 500}}, "", ""},
	};
	for (const auto& Case : Cases)
	{
		const FOutcome Outcome = CheckAll(Case.Arrivals);
		EXPECT_EQ(Outcome.Last.TooFast, Case.TooFast) << Case.Why;
		EXPECT_EQ(Outcome.Last.TooSharp, Case.TooSharp) << Case.Why;
	}
	// The first interval gives the first speed, with none before it to compare: no verdict on
	// how the platform came to be moving.
	EXPECT_EQ(CheckAll(Steady).TooSharp, 0u);
	EXPECT_EQ(CheckAll(Steady).TooFast, 0u);
}
