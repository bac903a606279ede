// The rider's limits checked from arrivals alone, against values worked by hand: move.Z rides
// on the wire's z, a count of which is 50/1024 mm with a 50 mm limit; rotate.Z on w, a count
// of which is 20/1024 deg.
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
		int Counts; // on the wire's z, or on w for a case that says so
	};

	// The verdict on the last arrival, and how many were too fast and too sharp in all.
	struct FOutcome
	{
		FSpeedVerdict Last;
		std::uint64_t TooFast;
		std::uint64_t TooSharp;
	};

	constexpr std::size_t Z = 2;
	constexpr std::size_t W = 5;

	FOutcome CheckAll(const std::vector<FArrival>& Arrivals, std::size_t Field = Z)
	{
		FSpeedCheck Check(FGameLimits{{100, 80, 50}, {10, 12, 20}}, FRiderLimits{{{100.0, 20.0}}, {{1000.0, 200.0}}});
		const std::chrono::steady_clock::time_point Start;
		FSpeedVerdict Last;
		for (const FArrival& Arrival : Arrivals)
		{
			const auto At = Start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(Arrival.Seconds));
			std::array<int, 6> Axes{};
			Axes[Field] = Arrival.Counts;
			Last = Check.Check(Axes, At);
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
	// The limits are 100 mm/s and 1000 mm/s^2, 20 deg/s and 200 deg/s^2. Rows at half as much
	// again as a limit and at 0.7 of it hold each verdict to its limit from both sides, over
	// 0.1 s, where the wire's rounding forgives less than 1 %.
	const struct
	{
		const char* Why;
		std::vector<FArrival> Arrivals;
		const char* TooFast;
		const char* TooSharp;
		std::size_t Field = Z;
	} Cases[] = {
		{"a steady 80 mm/s", Steady, "", ""},
		{"10 mm in 20 ms, 500 mm/s", {{0.0, 0}, {0.02, 0}, {0.04, 205}}, "move.Z", "move.Z"},
		{"from rest to 60 mm/s in 20 ms, 3000 mm/s^2", {{0.0, 0}, {0.02, 0}, {0.04, 25}}, "", "move.Z"},
		{"one count back and forth at 1 kHz, the wire's rounding", {{0.0, 0}, {0.001, 1}, {0.002, 0}, {0.003, 1}, {0.004, 0}}, "", ""},
		{"two at the same instant", {{0.0, 0}, {0.0, 500}}, "", ""},
		{"307 counts in 0.1 s, 150 mm/s: 1.5 times the speed", {{0.0, 0}, {0.1, 307}}, "move.Z", ""},
		{"143 counts in 0.1 s, 70 mm/s: 0.7 of the speed", {{0.0, 0}, {0.1, 143}}, "", ""},
		{"-75 mm/s to +75 mm/s in 0.1 s: 1.5 times the acceleration", {{0.0, 0}, {0.1, -154}, {0.2, 0}}, "", "move.Z"},
		{"-35 mm/s to +35 mm/s in 0.1 s: 0.7 of the acceleration", {{0.0, 0}, {0.1, -72}, {0.2, 0}}, "", ""},
		{"154 counts of rotate.Z in 0.1 s, 30 deg/s: 1.5 times the turning speed", {{0.0, 0}, {0.1, 154}}, "rotate.Z", "", W},
		{"-15 deg/s to +15 deg/s in 0.1 s: 1.5 times the turning acceleration", {{0.0, 0}, {0.1, -77}, {0.2, 0}}, "", "rotate.Z", W},
		{"-7 deg/s to +7 deg/s in 0.1 s: 0.7 of the turning acceleration", {{0.0, 0}, {0.1, -36}, {0.2, 0}}, "", "", W},
	};
	for (const auto& Case : Cases)
	{
		const FOutcome Outcome = CheckAll(Case.Arrivals, Case.Field);
		EXPECT_EQ(Outcome.Last.TooFast, Case.TooFast) << Case.Why;
		EXPECT_EQ(Outcome.Last.TooSharp, Case.TooSharp) << Case.Why;
	}
	// The first interval gives the first speed, with none before it to compare: no verdict on
	// how the platform came to be moving.
	EXPECT_EQ(CheckAll(Steady).TooSharp, 0u);
	EXPECT_EQ(CheckAll(Steady).TooFast, 0u);
}
