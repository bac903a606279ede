#include "VelomarMotionFilters.h"

#include "Math/UnrealMathUtility.h"

namespace VelomarMotion
{
	FBiquad FBiquad::FromAnalog(
		const double NB2, const double NB1, const double NB0, const double NA2, const double NA1, const double NA0, const double SampleRate)
	{
		// s = K (1 - 1/z) / (1 + 1/z), K = 2 fs: each power of s maps to a polynomial in 1/z.
		const double K = 2.0 * SampleRate;
		const double K2 = K * K;
		const double D0 = NA2 * K2 + NA1 * K + NA0;
		FBiquad Section;
		Section.B0 = (NB2 * K2 + NB1 * K + NB0) / D0;
		Section.B1 = 2.0 * (NB0 - NB2 * K2) / D0;
		Section.B2 = (NB2 * K2 - NB1 * K + NB0) / D0;
		Section.A1 = 2.0 * (NA0 - NA2 * K2) / D0;
		Section.A2 = (NA2 * K2 - NA1 * K + NA0) / D0;
		return Section;
	}

	FBiquad FBiquad::HighPass2(const double Frequency, const double Damping, const double SampleRate)
	{
		return FromAnalog(1.0, 0.0, 0.0, 1.0, 2.0 * Damping * Frequency, Frequency * Frequency, SampleRate);
	}

	FBiquad FBiquad::LowPass2(const double Frequency, const double Damping, const double SampleRate)
	{
		return FromAnalog(0.0, 0.0, Frequency * Frequency, 1.0, 2.0 * Damping * Frequency, Frequency * Frequency, SampleRate);
	}

	FBiquad FBiquad::HighPass1(const double Frequency, const double SampleRate)
	{
		// At 0 the section would be s / s, its pole on its zero: the plain pass-through instead.
		return (Frequency > 0.0) ? FromAnalog(0.0, 1.0, 0.0, 0.0, 1.0, Frequency, SampleRate) : FBiquad();
	}

	FBiquad FBiquad::HighPass2TwiceIntegrated(const double Frequency, const double Damping, const double SampleRate)
	{
		return FromAnalog(0.0, 0.0, 1.0, 1.0, 2.0 * Damping * Frequency, Frequency * Frequency, SampleRate);
	}

	FBiquad FBiquad::HighPass2Integrated(const double Frequency, const double Damping, const double SampleRate)
	{
		return FromAnalog(0.0, 1.0, 0.0, 1.0, 2.0 * Damping * Frequency, Frequency * Frequency, SampleRate);
	}

	double FBiquad::Step(const double Input)
	{
		const double Output = B0 * Input + S1;
		S1 = B1 * Input - A1 * Output + S2;
		S2 = B2 * Input - A2 * Output;
		return Output;
	}

	void FBiquad::ResetTo(const double Input)
	{
		const double Output = DcGain() * Input;
		S2 = B2 * Input - A2 * Output;
		S1 = B1 * Input - A1 * Output + S2;
	}

	double FBiquad::DcGain() const
	{
		return (B0 + B1 + B2) / (1.0 + A1 + A2);
	}

	void FBiquad::Response(const double W, double& OutReal, double& OutImaginary) const
	{
		// H(e^jW) with z^-1 = cos W - j sin W.
		const double C1 = FMath::Cos(W);
		const double S1W = -FMath::Sin(W);
		const double C2 = FMath::Cos(2.0 * W);
		const double S2W = -FMath::Sin(2.0 * W);
		const double NumReal = B0 + B1 * C1 + B2 * C2;
		const double NumImaginary = B1 * S1W + B2 * S2W;
		const double DenReal = 1.0 + A1 * C1 + A2 * C2;
		const double DenImaginary = A1 * S1W + A2 * S2W;
		const double Norm = DenReal * DenReal + DenImaginary * DenImaginary;
		OutReal = (NumReal * DenReal + NumImaginary * DenImaginary) / Norm;
		OutImaginary = (NumImaginary * DenReal - NumReal * DenImaginary) / Norm;
	}

	double FRateLimiter::Step(const double Target, const double MaxRate, const double MaxAcceleration, const double DeltaSeconds,
		const double TargetRate, const double Bound)
	{
		if (!(DeltaSeconds > 0.0) || !(MaxRate > 0.0) || !(MaxAcceleration > 0.0))
		{
			return Value;
		}
		const double Distance = Target - Value;
		const double Direction = (Distance < 0.0) ? -1.0 : 1.0;
		// The fastest rate from which braking by StepChange every step stops within Room: with k
		// steps' worth of change, n = floor(k), the steps cover (n + 1)(k - n/2) steps' distance.
		const double StepChange = MaxAcceleration * DeltaSeconds;
		const auto Braking = [StepChange, DeltaSeconds](const double Room)
		{
			const double Steps = FMath::Max(Room, 0.0) / (StepChange * DeltaSeconds);
			const double Whole = FMath::FloorToDouble((FMath::Sqrt(1.0 + 8.0 * Steps) - 1.0) / 2.0);
			return StepChange * (Steps / (Whole + 1.0) + Whole / 2.0);
		};
		// The fastest rate that, after this step, can still stop within Room by braking at
		// MaxAcceleration, whatever lengths the next steps have: v dt + v^2 / 2a <= Room.
		const auto BoundBraking = [MaxAcceleration, DeltaSeconds](const double Room)
		{
			const double Left = FMath::Max(Room, 0.0);
			return 2.0 * Left / (DeltaSeconds * (FMath::Sqrt(1.0 + 2.0 * Left / (MaxAcceleration * DeltaSeconds * DeltaSeconds)) + 1.0));
		};
		const double Lowest = Bound >= 0.0 ? FMath::Max(-MaxRate, -BoundBraking(Value + Bound)) : -MaxRate;
		const double Highest = Bound >= 0.0 ? FMath::Min(MaxRate, BoundBraking(Bound - Value)) : MaxRate;
		const double Wanted = FMath::Clamp(TargetRate + Direction * Braking(FMath::Abs(Distance)), Lowest, Highest);
		const double NewRate = FMath::Clamp(Wanted, Rate - StepChange, Rate + StepChange);
		const double Next = Value + NewRate * DeltaSeconds;
		const double Landing = Distance / DeltaSeconds;
		// Arrives when this step can end on the target without a harder change of rate, and at a
		// rate from which it can still stop within the bound.
		// A distance far below what the wire resolves counts as arrived: a step too small to
		// change Value would otherwise never get there.
		constexpr double Negligible = 1e-9;
		const bool bPasses =
			(Distance >= 0.0 && Next >= Target) || (Distance <= 0.0 && Next <= Target) || FMath::Abs(Distance) <= Negligible;
		if (bPasses && FMath::Abs(Landing - Rate) <= StepChange * (1.0 + 1e-9) && Landing >= Lowest && Landing <= Highest)
		{
			Rate = Landing;
			Value = Target;
			return Value;
		}
		Rate = NewRate;
		Value = Next;
		return Value;
	}

	void FRateLimiter::Reset(const double InValue, const double InRate)
	{
		Value = InValue;
		Rate = InRate;
	}

	double Quintic(const double Fraction)
	{
		const double T = FMath::Clamp(Fraction, 0.0, 1.0);
		return T * T * T * (10.0 + T * (-15.0 + 6.0 * T));
	}

	double QuinticSlope(const double Fraction)
	{
		const double T = FMath::Clamp(Fraction, 0.0, 1.0);
		return 30.0 * T * T * (1.0 - T) * (1.0 - T);
	}
}
