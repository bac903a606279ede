// FMath: the engine's scalar helpers that the plug-in uses.
#pragma once

#include "HAL/Platform.h"

#include <cmath>
#include <cstring>

#define UE_DOUBLE_PI (3.141592653589793238462643383279502884197169399)

struct FMath
{
	static double Sin(double A) { return std::sin(A); }
	static double Cos(double A) { return std::cos(A); }
	static double Tan(double A) { return std::tan(A); }
	// Clamped to -1..1 first, as the engine's.
	static double Asin(double A) { return std::asin((A < -1.0) ? -1.0 : ((A < 1.0) ? A : 1.0)); }
	static double Sqrt(double A) { return std::sqrt(A); }
	// 0 for (0, 0), as the engine's double overload gives.
	static double Atan2(double Y, double X) { return (X == 0.0 && Y == 0.0) ? 0.0 : std::atan2(Y, X); }
	// The double overload: exact, as the engine's is (its float one approximates).
	static void SinCos(double* ScalarSin, double* ScalarCos, double Value)
	{
		*ScalarSin = std::sin(Value);
		*ScalarCos = std::cos(Value);
	}
	static double Tanh(double A) { return std::tanh(A); }
	static double FloorToDouble(double A) { return std::floor(A); }
	static double DegreesToRadians(double Degrees) { return Degrees * (UE_DOUBLE_PI / 180.0); }
	static double RadiansToDegrees(double Radians) { return Radians * (180.0 / UE_DOUBLE_PI); }

	template <typename T>
	static constexpr T Clamp(const T X, const T MinValue, const T MaxValue)
	{
		return (X < MinValue) ? MinValue : (X < MaxValue) ? X : MaxValue;
	}

	template <typename T>
	static constexpr T Max(const T A, const T B)
	{
		return (B <= A) ? A : B;
	}

	// Tests on the bits, as the engine's are, so that fast floating-point math cannot fold them away.
	static bool IsNaN(double A) { return (Bits(A) & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL; }
	static bool IsFinite(double A) { return (Bits(A) & 0x7FF0000000000000ULL) != 0x7FF0000000000000ULL; }

	// The sign bit cleared: -0.0 gives +0.0, as the engine's fabs specialisation does.
	static double Abs(double A) { return std::fabs(A); }

	template <typename T>
	static constexpr T Min(const T A, const T B)
	{
		return (A <= B) ? A : B;
	}

private:
	static uint64 Bits(double A)
	{
		uint64 Result = 0;
		std::memcpy(&Result, &A, sizeof(Result));
		return Result;
	}
};
