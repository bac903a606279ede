// The tools' own vectors and the engine's FVector, one to the other.
#pragma once

#include "CoreMinimal.h"
#include "GameAxes.h"

namespace Velomar
{
	inline FVector ToEngine(const FVector3& V)
	{
		return FVector(V.X, V.Y, V.Z);
	}

	inline FVector3 FromEngine(const FVector& V)
	{
		return {V.X, V.Y, V.Z};
	}
}
