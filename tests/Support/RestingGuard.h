// A motion guard engaged at once and resting at Z mm on move.Z, with its own limits.
#pragma once

#include "VelomarMotionGuard.h"

#include <gtest/gtest.h>

namespace TestSupport
{
	inline void BringToRest(FVelomarMotionGuard& Guard, const double Z)
	{
		const double Engage = Guard.Parameters.EngageSeconds;
		Guard.Parameters.EngageSeconds = 0.0;
		Guard.Engage();
		FVector Move;
		FVector Rotate;
		for (int Step = 0; Step < 5000; ++Step)
		{
			Guard.Step(FVector(0.0, 0.0, Z), FVector(0.0, 0.0, 0.0), 0.002, Move, Rotate);
		}
		Guard.Parameters.EngageSeconds = Engage;
		ASSERT_DOUBLE_EQ(Move.Z, Z);
	}
}
