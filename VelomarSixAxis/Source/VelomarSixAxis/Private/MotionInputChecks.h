#pragma once

#include "CoreMinimal.h"
#include "Math/NumericLimits.h"

// What the cue and the guard check in what a game hands them, so that neither moves the
// platform on a bad number.
namespace VelomarMotion
{
	bool IsFiniteVector(const FVector& V);

	// NaN as the same as NaN, so that a bad value is reported once, not every tick.
	bool SameValue(double A, double B);
	bool SameVector(const FVector& A, const FVector& B);

	// Value within +-Limit: the encoder would hold it there anyway, and the guard and the cue
	// then move what is really sent. A value that is no number is neutral, never one end.
	double WithinLimit(double Value, double Limit);

	// Value when it is a finite number above zero (or zero, where allowed) and no more than
	// Maximum; otherwise Default, with a warning that names Owner's parameter: a typo in a
	// Blueprint must not set the platform oscillating or moving without bounds.
	double CheckedParameter(double Value, double Default, bool bZeroAllowed, const TCHAR* Owner, const TCHAR* Name,
		double Maximum = TNumericLimits<double>::Max());
}
