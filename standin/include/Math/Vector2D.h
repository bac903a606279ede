/*
 * Holds two doubles, compared exactly without tolerance; UnitVector is (1, 1), not a vector of
 * length one.
 */
#pragma once

struct FVector2D
{
	double X = 0.0;
	double Y = 0.0;

	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY)
		: X(InX)
		, Y(InY)
	{
	}

	bool operator==(const FVector2D& Other) const { return X == Other.X && Y == Other.Y; }

	static const FVector2D UnitVector;
};

inline constexpr FVector2D FVector2D::UnitVector{1.0, 1.0};
