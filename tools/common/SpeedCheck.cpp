/*
 * Works out each axis's speed and change of speed from consecutive motion commands and counts
 * those beyond the rider's limits. Check turns the counts into game units, compares them with the
 * sample kept from an earlier call, then stores the new one, so commands must be given in order of
 * arrival. The first command can only set the starting point.
 */
#include "SpeedCheck.h"

#include "WireDecoder.h"

#include <cmath>

namespace Velomar
{
	namespace
	{
		// Arrivals closer than this cannot be told apart from a burst the network delivered at once.
		constexpr double ShortestInterval = 1e-6;
	}

	FSpeedCheck::FSpeedCheck(const FGameLimits& InLimits, const FRiderLimits& InRider)
		: Limits(InLimits)
		, Rider(InRider)
	{
	}

	FSpeedVerdict FSpeedCheck::Check(const std::array<int, 6>& Axes, const std::chrono::steady_clock::time_point At)
	{
		const FGamePose Pose = ToGamePose(Axes, Limits);
		const std::array<double, 6> Value = Components(Pose.Move, Pose.Rotate);
		const std::array<double, 6> Limit = Components(Limits.Position, Limits.Rotation);
		FSpeedVerdict Verdict;
		const double Interval = LastAt ? std::chrono::duration<double>(At - *LastAt).count() : 0.0;
		if (LastAt && Interval >= ShortestInterval)
		{
			std::array<double, 6> Speed{};
			for (std::size_t Input = 0; Input < Value.size(); ++Input)
			{
				const std::size_t Kind = Input < 3 ? 0 : 1;
				const double Count = std::fabs(Limit[Input]) / FullScale;
				const double Moved = Value[Input] - LastValue[Input];
				Speed[Input] = Moved / Interval;
				// One count is taken off the distance first: with a count of 0.1 mm, a move of 0.6
				// mm in 0.01 s is judged as 50 mm/s.
				if (Rider.Speed && Verdict.TooFast.empty() && (std::fabs(Moved) - Count) / Interval > (*Rider.Speed)[Kind])
				{
					Verdict.TooFast = GameInputs[Input].Name;
				}
				// Each speed may be a count off, over its own interval.
				const double Rounding = LastSpeed ? Count / Interval + Count / LastInterval : 0.0;
				// This needs two speeds, so it starts with the third usable command. Each speed
				// stands for the middle of its interval, so the change is divided by half their
				// sum: 0.01 s and 0.03 s put the middles 0.02 s apart.
				if (Rider.Acceleration && LastSpeed && Verdict.TooSharp.empty()
					&& (std::fabs(Speed[Input] - (*LastSpeed)[Input]) - Rounding) / ((Interval + LastInterval) / 2.0) > (*Rider.Acceleration)[Kind])
				{
					Verdict.TooSharp = GameInputs[Input].Name;
				}
			}
			LastSpeed = Speed;
			LastInterval = Interval;
		}
		// A command too close to the last is not stored, so the next one is measured from the
		// older sample.
		if (!LastAt || Interval >= ShortestInterval)
		{
			LastAt = At;
			LastValue = Value;
		}
		TooFast += Verdict.TooFast.empty() ? 0 : 1;
		TooSharp += Verdict.TooSharp.empty() ? 0 : 1;
		return Verdict;
	}
}
