#pragma once

struct FVector
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	FVector() = default;
	FVector(double InX, double InY, double InZ)
		: X(InX)
		, Y(InY)
		, Z(InZ)
	{
	}

	// Component 0, 1 or 2: X, Y or Z.
	double& operator[](int Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
	double operator[](int Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }

	bool operator==(const FVector& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z; }
	bool operator!=(const FVector& Other) const { return !(*this == Other); }

	// Defined in the stand-in's library, as the engine defines it in Core: another module's
	// static object, constructed when that library's static initialisation runs.
	static const FVector ZeroVector;
};
