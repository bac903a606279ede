#pragma once

#include "CoreMinimal.h"

// The building blocks of motion cueing and the motion guard, for native code as well.
namespace VelomarMotion
{
	// One second- or first-order section, made from its analog prototype
	// (B2 s^2 + B1 s + B0) / (A2 s^2 + A1 s + A0) by the bilinear transform at SampleRate,
	// and run in transposed direct form II.
	class VELOMARSIXAXIS_API FBiquad
	{
	public:
		static FBiquad FromAnalog(double B2, double B1, double B0, double A2, double A1, double A0, double SampleRate);
		// s^2 / (s^2 + 2 Damping Frequency s + Frequency^2); Frequency in rad/s.
		static FBiquad HighPass2(double Frequency, double Damping, double SampleRate);
		// Frequency^2 / (s^2 + 2 Damping Frequency s + Frequency^2).
		static FBiquad LowPass2(double Frequency, double Damping, double SampleRate);
		// s / (s + Frequency); a Frequency of 0 passes the input unchanged.
		static FBiquad HighPass1(double Frequency, double SampleRate);
		// 1 / (s^2 + 2 Damping Frequency s + Frequency^2): the second-order high-pass integrated twice.
		static FBiquad HighPass2TwiceIntegrated(double Frequency, double Damping, double SampleRate);
		// s / (s^2 + 2 Damping Frequency s + Frequency^2): the second-order high-pass integrated once.
		static FBiquad HighPass2Integrated(double Frequency, double Damping, double SampleRate);

		double Step(double Input);
		// The state that Input held forever leaves: the next outputs carry no transient.
		void ResetTo(double Input);
		double DcGain() const;
		// The response at W radians per sample, as real and imaginary parts.
		void Response(double W, double& OutReal, double& OutImaginary) const;

	private:
		double B0 = 1.0;
		double B1 = 0.0;
		double B2 = 0.0;
		double A1 = 0.0;
		double A2 = 0.0;
		double S1 = 0.0;
		double S2 = 0.0;
	};

	// Follows a target at most MaxRate per second fast and changes its rate at most
	// MaxAcceleration per second squared. It brakes in time so that it never passes a target
	// that stands still; given how fast the target moves (TargetRate), it brakes towards that
	// speed, and passes a target coming at it rather than stop harder than MaxAcceleration.
	// With a Bound of 0 or more it also brakes in time to stay within -Bound..Bound.
	class VELOMARSIXAXIS_API FRateLimiter
	{
	public:
		double Step(
			double Target, double MaxRate, double MaxAcceleration, double DeltaSeconds, double TargetRate = 0.0, double Bound = -1.0);
		// At Value, moving at Rate.
		void Reset(double Value, double Rate = 0.0);
		double GetValue() const { return Value; }
		double GetRate() const { return Rate; }

	private:
		double Value = 0.0;
		double Rate = 0.0;
	};

	// 0 to 1 as Fraction goes from 0 to 1, with no speed and no acceleration at either end.
	VELOMARSIXAXIS_API double Quintic(double Fraction);
	// Quintic's slope at Fraction (0 outside 0..1): the profile's speed, per unit of Fraction.
	VELOMARSIXAXIS_API double QuinticSlope(double Fraction);

	// Standard gravity, m/s^2.
	constexpr double Gravity = 9.80665;
}
