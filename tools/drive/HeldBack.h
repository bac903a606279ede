// How far the guard held an asked motion back on each input, and what in the motion made it:
// a run's summary says so, where the platform would otherwise move less than asked unsaid; and
// that every command went out at neutral, where the count of commands sent would suggest motion.
#pragma once

#include "GameAxes.h"
#include "VelomarGuardParameters.h"

#include <array>
#include <optional>
#include <ostream>

namespace Velomar
{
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
