/*
 * Tracks, step by step, how far the sent motion fell short of the asked one, then puts the
 * findings in words. FHeldBack keeps running maxima for each of the six inputs and the last step,
 * from which it works out the asked speed and acceleration; Report sets those against the game's
 * limits and the guard's. FHeldSpans is separate: it turns a yes or no per step, such as
 * DiffersBeyondHeldBack gives, into spans of time. Both need their steps in time order.
 */
#include "HeldBack.h"

#include "EngineVectors.h"
#include "WireDecoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Velomar
{
	namespace
	{
		// Value in wire counts of Limit, before the encoder truncates them to a whole count
		// (a value under one goes out as neutral); a limit of 0 holds its axis at neutral.
		double WireCounts(const double Value, const double Limit)
		{
			// Without the zero case a value of 0 would give NaN and anything else infinity, which
			// would pass for motion on a dead axis.
			return Limit == 0.0 ? 0.0 : std::fabs(Value) / std::fabs(Limit) * FullScale;
		}

		bool ReachesTheWire(const std::array<double, 6>& Farthest, const std::array<double, 6>& Limit)
		{
			for (std::size_t Input = 0; Input < Farthest.size(); ++Input)
			{
				if (WireCounts(Farthest[Input], Limit[Input]) >= 1.0)
				{
					return true;
				}
			}
			return false;
		}
	}

	void FHeldBack::Add(const double Seconds, const std::array<double, 6>& Asked, const std::array<double, 6>& Sent)
	{
		std::optional<std::array<double, 6>> Rate;
		// 0 on the first step, so no rate is worked out until a second, later step arrives.
		const double Step = Last ? Seconds - Last->Seconds : 0.0;
		if (Step > 0.0)
		{
			Rate.emplace();
			for (std::size_t Input = 0; Input < Asked.size(); ++Input)
			{
				(*Rate)[Input] = (Asked[Input] - Last->Asked[Input]) / Step;
				FastestAsked[Input] = std::max(FastestAsked[Input], std::fabs((*Rate)[Input]));
				// Acceleration needs two rates, hence three steps: asks of 0, 1 and 3 at 0, 0.1
				// and 0.2 s give rates of 10 and 20 and an acceleration of 100.
				if (Last->Rate)
				{
					HardestAsked[Input] = std::max(HardestAsked[Input], std::fabs(((*Rate)[Input] - (*Last->Rate)[Input]) / Step));
				}
			}
		}
		for (std::size_t Input = 0; Input < Asked.size(); ++Input)
		{
			Most[Input] = std::max(Most[Input], std::fabs(Asked[Input] - Sent[Input]));
			FarthestAsked[Input] = std::max(FarthestAsked[Input], std::fabs(Asked[Input]));
			FarthestSent[Input] = std::max(FarthestSent[Input], std::fabs(Sent[Input]));
		}
		// A step of no time (the end sent again) keeps the rate it came with.
		if (!Last || Step > 0.0)
		{
			Last = FLast{Seconds, Asked, Rate};
		}
	}

	void FHeldBack::Report(std::ostream& Out, const FGameLimits& Limits, const FVelomarGuardParameters& Guard) const
	{
		const std::array<double, 6> Limit = Components(Limits.Position, Limits.Rotation);
		const std::array<double, 6> Speed = Components(FromEngine(Guard.MaxSpeed), FromEngine(Guard.MaxAngularSpeed));
		const std::array<double, 6> Acceleration = Components(FromEngine(Guard.MaxAcceleration), FromEngine(Guard.MaxAngularAcceleration));
		for (std::size_t Input = 0; Input < Most.size(); ++Input)
		{
			const FGameInput& Named = GameInputs[Input];
			// Exactly one wire step is still passed over, and so is an input whose limit is 0.
			if (!(WireCounts(Most[Input], Limit[Input]) > 1.0))
			{
				continue;
			}
			std::string Why;
			if (FastestAsked[Input] > Speed[Input])
			{
				Why += fmt::format(", {:.4g} {}/s asked where the guard allows {:.4g}", FastestAsked[Input], Named.Unit, Speed[Input]);
			}
			if (HardestAsked[Input] > Acceleration[Input])
			{
				Why += fmt::format(", {:.4g} {}/s^2 asked where the guard allows {:.4g}", HardestAsked[Input], Named.Unit, Acceleration[Input]);
			}
			Out << fmt::format("the guard held {} back by up to {:.3g} {}{}: the platform moved less than asked, never more; to follow the "
							   "motion, slow it or raise the guard's limits if the rig allows\n",
				Named.Name, Most[Input], Named.Unit, Why);
		}
		ReportNeutral(Out, Limit);
	}

	void FHeldBack::ReportNeutral(std::ostream& Out, const std::array<double, 6>& Limit) const
	{
		// One input reaching a whole count in one step is enough to keep this line out.
		if (ReachesTheWire(FarthestSent, Limit))
		{
			return;
		}
		Out << "every motion command went out at neutral, so the platform was held there"
			<< (ReachesTheWire(FarthestAsked, Limit) ? ""
													 : ": the motion asks less than a wire step (a 1024th of the limit) of every input; check its values and "
													   "their units (mm, deg) against the limits")
			<< "\n";
	}

	bool DiffersBeyondHeldBack(double Asked, double Sent, double Limit)
	{
		// The bound itself does not count: with a limit of 200 the difference must be over 2.
		return std::fabs(Sent - Asked) > HeldBackFraction * std::fabs(Limit);
	}

	void FHeldSpans::Add(double Seconds, bool bDiffers)
	{
		if (bDiffers && !OpenSince)
		{
			OpenSince = Seconds;
		}
		else if (!bDiffers && OpenSince)
		{
			// Held from 1.00 s and free at 1.06 s is kept as a span; free at 1.04 s is under 0.05
			// s and dropped.
			if (Seconds - *OpenSince >= HeldBackSeconds)
			{
				Closed.push_back({*OpenSince, Seconds});
			}
			OpenSince.reset();
		}
	}

	std::vector<FTimeSpan> FHeldSpans::Spans(double EndSeconds) const
	{
		// Works on a copy, so asking mid-run leaves the open span open.
		std::vector<FTimeSpan> All = Closed;
		if (OpenSince && EndSeconds - *OpenSince >= HeldBackSeconds)
		{
			All.push_back({*OpenSince, EndSeconds});
		}
		return All;
	}
}
