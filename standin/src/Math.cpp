#include "Math/Rotator.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

const FVector FVector::ZeroVector(0.0, 0.0, 0.0);

namespace
{
	// The engine's rotation matrix rows: the rotated frame's forward, right and up axes.
	struct FFrameAxes
	{
		FVector Forward;
		FVector Right;
		FVector Up;
	};

	FFrameAxes AxesOf(const FRotator& Rotator)
	{
		const double SP = FMath::Sin(FMath::DegreesToRadians(Rotator.Pitch));
		const double CP = FMath::Cos(FMath::DegreesToRadians(Rotator.Pitch));
		const double SY = FMath::Sin(FMath::DegreesToRadians(Rotator.Yaw));
		const double CY = FMath::Cos(FMath::DegreesToRadians(Rotator.Yaw));
		const double SR = FMath::Sin(FMath::DegreesToRadians(Rotator.Roll));
		const double CR = FMath::Cos(FMath::DegreesToRadians(Rotator.Roll));
		return FFrameAxes{FVector(CP * CY, CP * SY, SP), FVector(SR * SP * CY - CR * SY, SR * SP * SY + CR * CY, -SR * CP),
			FVector(-(CR * SP * CY + SR * SY), CY * SR - CR * SP * SY, CR * CP)};
	}
}

// Unrotating takes V's component along each axis of the rotated frame.
FVector FRotator::UnrotateVector(const FVector& V) const
{
	const FFrameAxes Axes = AxesOf(*this);
	const auto Dot = [&V](const FVector& Axis) { return V.X * Axis.X + V.Y * Axis.Y + V.Z * Axis.Z; };
	return FVector(Dot(Axes.Forward), Dot(Axes.Right), Dot(Axes.Up));
}

// Rotating sums the frame's axes, each weighted by V's component along it.
FVector FRotator::RotateVector(const FVector& V) const
{
	const FFrameAxes Axes = AxesOf(*this);
	return FVector(V.X * Axes.Forward.X + V.Y * Axes.Right.X + V.Z * Axes.Up.X, V.X * Axes.Forward.Y + V.Y * Axes.Right.Y + V.Z * Axes.Up.Y,
		V.X * Axes.Forward.Z + V.Y * Axes.Right.Z + V.Z * Axes.Up.Z);
}
