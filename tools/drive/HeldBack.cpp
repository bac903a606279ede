#include "HeldBack.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Velomar
{
	void FHeldBack::Add(const double Seconds, const std::array<double, 6>& Asked, const std::array<double, 6>& Sent)
	{
		std::optional<std::array<double, 6>> Rate;
		const double Step = Last ? Seconds - Last->Seconds : 0.0;
		if (Step > 0.0)
		{
			Rate.emplace();
			for (std::size_t Input = 0; Input < Asked.size(); ++Input)
			{
				(*Rate)[Input] = (Asked[Input] - Last->Asked[Input]) / Step;
				FastestAsked[Input] = std::max(FastestAsked[Input], std::fabs((*Rate)[Input]));
				if (Last->Rate)
				{
					HardestAsked[Input] = std::max(HardestAsked[Input], std::fabs(((*Rate)[Input] - (*Last->Rate)[Input]) / Step));
				}
			}
		}
		for (std::size_t Input = 0; Input < Asked.size(); ++Input)
		{
			Most[Input] = std::max(Most[Input], std::fabs(Asked[Input] - Sent[Input]));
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
		const std::array<double, 6> Speed = Components({Guard.MaxSpeed.X, Guard.MaxSpeed.Y, Guard.MaxSpeed.Z},
			{Guard.MaxAngularSpeed.X, Guard.MaxAngularSpeed.Y, Guard.MaxAngularSpeed.Z});
		const std::array<double, 6> Acceleration = Components({Guard.MaxAcceleration.X, Guard.MaxAcceleration.Y, Guard.MaxAcceleration.Z},
			{Guard.MaxAngularAcceleration.X, Guard.MaxAngularAcceleration.Y, Guard.MaxAngularAcceleration.Z});
		for (std::size_t Input = 0; Input < Most.size(); ++Input)
		{
			const FGameInput& Named = GameInputs[Input];
			if (!(Most[Input] > std::fabs(Limit[Input]) / 1024.0))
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
	}
}
