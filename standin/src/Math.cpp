#include "Math/Rotator.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

const FVector FVector::ZeroVector(0.0, 0.0, 0.0);

// The engine's rotation matrix rows are the rotated frame's forward, right and up axes;
// unrotating takes V's component along each.
FVector FRotator::UnrotateVector(const FVector& V) const
{
	const double SP = FMath::Sin(FMath::DegreesToRadians(Pitch));
	const double CP = FMath::Cos(FMath::DegreesToRadians(Pitch));
	const double SY = FMath::Sin(FMath::DegreesToRadians(Yaw));
	const double CY = FMath::Cos(FMath::DegreesToRadians(Yaw));
	const double SR = FMath::Sin(FMath::DegreesToRadians(Roll));
	const double CR = FMath::Cos(FMath::DegreesToRadians(Roll));
	const FVector Forward(CP * CY, CP * SY, SP);
	const FVector Right(SR * SP * CY - CR * SY, SR * SP * SY + CR * CY, -SR * CP);
	const FVector Up(-(CR * SP * CY + SR * SY), CY * SR - CR * SP * SY, CR * CP);
	const auto Dot = [&V](const FVector& Axis) { return V.X * Axis.X + V.Y * Axis.Y + V.Z * Axis.Z; };
	return FVector(Dot(Forward), Dot(Right), Dot(Up));
}
