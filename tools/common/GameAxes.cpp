/*
 * Turns the six counts of a motion command into a pose on the game's axes. ToGamePose takes each
 * input's count from the wire field GameInputs names, scales it by that axis's limit and packs the
 * results, so both component arrays must keep the order of GameInputs.
 */
#include "GameAxes.h"

#include "WireDecoder.h"

#include <cmath>
#include <cstdlib>

namespace Velomar
{
	namespace
	{
		double Physical(int Value, double Limit)
		{
			// Only the size of the limit matters: the sign of the result comes from the count.
			return static_cast<double>(Value) * std::fabs(Limit) / FullScale;
		}
	}

	std::size_t FindGameInput(std::string_view Name)
	{
		std::size_t Input = 0;
		while (Input < GameInputs.size() && GameInputs[Input].Name != Name)
		{
			++Input;
		}
		return Input;
	}

	std::array<double, 6> Components(const FVector3& Move, const FVector3& Rotate)
	{
		return {Move.X, Move.Y, Move.Z, Rotate.X, Rotate.Y, Rotate.Z};
	}

	FGamePose FromComponents(const std::array<double, 6>& Values)
	{
		return FGamePose{{Values[0], Values[1], Values[2]}, {Values[3], Values[4], Values[5]}};
	}

	FGamePose ToGamePose(const std::array<int, 6>& Axes, const FGameLimits& Limits)
	{
		const std::array<double, 6> Limit = Components(Limits.Position, Limits.Rotation);
		std::array<double, 6> Values{};
		for (std::size_t Input = 0; Input < GameInputs.size(); ++Input)
		{
			// The count is indexed by wire field, the limit by input: move.X reads Axes[1] but
			// Limit[0].
			Values[Input] = Physical(Axes[GameInputs[Input].WireField], Limit[Input]);
		}
		return FromComponents(Values);
	}
}
