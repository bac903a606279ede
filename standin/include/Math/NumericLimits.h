#pragma once

template <typename NumericType>
struct TNumericLimits;

template <>
struct TNumericLimits<double>
{
	// The smallest positive normal value, as the engine's MIN_dbl.
	static constexpr double Min() { return 2.2250738585072014e-308; }
	static constexpr double Max() { return 1.7976931348623158e+308; }
	static constexpr double Lowest() { return -Max(); }
};
