// How far the guard held an asked motion back on each input, and what in the motion made it:
// a run's summary says so, where the platform would otherwise move less than asked unsaid; and
// that every command went out at neutral, where the count of commands sent would suggest motion.
#pragma once

#include "GameAxes.h"
#include "VelomarGuardParameters.h"

#include <array>
#include <optional>
#include <ostream>
#include <vector>

namespace Velomar
{
	// The guard held an ask back where what it sent differs from what was asked by more than
	// this fraction of the axis's limit for this long or longer: shorter or smaller, it is a
	// tick's rounding or the guard's own ease, not motion the rider misses.
	inline constexpr double HeldBackFraction = 0.01;
	inline constexpr double HeldBackSeconds = 0.05;

	bool DiffersBeyondHeldBack(double Asked, double Sent, double Limit);

	struct FTimeSpan
	{
		double From = 0.0;
		double To = 0.0;
	};

	// The spans of a sequence of steps that were held back HeldBackSeconds or longer; a span
	// runs from its first step held back to the first step that was not.
	class FHeldSpans
	{
	public:
		void Add(double Seconds, bool bDiffers);
		// Every span, one still open ending at EndSeconds.
		std::vector<FTimeSpan> Spans(double EndSeconds) const;

	private:
		std::vector<FTimeSpan> Closed;
		std::optional<double> OpenSince;
	};

	class FHeldBack
	{
	public:
		// Each step of the motion: its time (s), what was asked and what the guard sent, in the
		// game's order (GameInputs).
		void Add(double Seconds, const std::array<double, 6>& Asked, const std::array<double, 6>& Sent);
		// A line for each input held back by more than a wire step of its limit, naming the
		// guard's limits the motion asked beyond; one when nothing sent reached a wire step.
		void Report(std::ostream& Out, const FGameLimits& Limits, const FVelomarGuardParameters& Guard) const;

	private:
		void ReportNeutral(std::ostream& Out, const std::array<double, 6>& Limit) const;

		std::array<double, 6> Most{};
		// The largest magnitude asked and sent on each input.
		std::array<double, 6> FarthestAsked{};
		std::array<double, 6> FarthestSent{};
		std::array<double, 6> FastestAsked{};
		std::array<double, 6> HardestAsked{};
		struct FLast
		{
			double Seconds;
			std::array<double, 6> Asked;
			std::optional<std::array<double, 6>> Rate;
		};
		std::optional<FLast> Last;
	};
}
