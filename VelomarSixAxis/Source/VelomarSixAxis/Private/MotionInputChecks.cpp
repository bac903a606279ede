/*
 * Stateless checks on vectors and numbers: finiteness, equality that holds for two NaNs, clamping
 * to a symmetric limit, and a range test that falls back to a default.
 */
#include "MotionInputChecks.h"

#include "Math/UnrealMathUtility.h"
#include "VelomarSixAxisLog.h"

namespace VelomarMotion
{
	bool IsFiniteVector(const FVector& V)
	{
		return FMath::IsFinite(V.X) && FMath::IsFinite(V.Y) && FMath::IsFinite(V.Z);
	}

	bool SameValue(const double A, const double B)
	{
		return A == B || (FMath::IsNaN(A) && FMath::IsNaN(B));
	}

	bool SameVector(const FVector& A, const FVector& B)
	{
		return SameValue(A.X, B.X) && SameValue(A.Y, B.Y) && SameValue(A.Z, B.Z);
	}

	double WithinLimit(const double Value, const double Limit)
	{
		// The sign of Limit does not matter: 12 at a Limit of -10 gives 10. An infinite Value
		// gives 0, not the limit.
		return FMath::IsFinite(Value) ? FMath::Clamp(Value, -FMath::Abs(Limit), FMath::Abs(Limit)) : 0.0;
	}

	double CheckedParameter(const double Value, const double Default, const bool bZeroAllowed, const TCHAR* const Owner,
		const TCHAR* const Name, const double Maximum)
	{
		if (FMath::IsFinite(Value) && (Value > 0.0 || (bZeroAllowed && Value == 0.0)) && Value <= Maximum)
		{
			return Value;
		}
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("%s: %s cannot be %f; using %f"), Owner, Name, Value, Default);
		return Default;
	}
}
