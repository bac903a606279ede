#pragma once

struct FVector
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	constexpr FVector() = default;
	constexpr FVector(double InX, double InY, double InZ)
		: X(InX)
		, Y(InY)
		, Z(InZ)
	{
	}

	bool operator==(const FVector&) const = default;

	static const FVector ZeroVector;
};

inline constexpr FVector FVector::ZeroVector{0.0, 0.0, 0.0};
