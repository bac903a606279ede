// FMath: the engine's scalar helpers that the plug-in uses.
#pragma once

#include "HAL/Platform.h"

#include <cmath>
#include <cstring>

struct FMath
{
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
