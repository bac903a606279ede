#include "RiderForce.h"

#include "VelomarMotionFilters.h"

#include <cmath>
#include <numbers>

namespace Velomar
{
	namespace
	{
		// The base's frame: x forward, y left, z up. move.X is positive backward and move.Y left;
		// rotate.X raises the left side (about +x), rotate.Y the front (about -y), rotate.Z turns
		// right (about -z).
		struct FVec
		{
			double X;
			double Y;
			double Z;
		};

		double Radians(double Degrees)
		{
			return Degrees * std::numbers::pi / 180.0;
		}

		// A vector turned by Angle about one axis; A and B are the two components it mixes, in
		// the right-handed order (y, z about x; z, x about y; x, y about z).
		void Turn(double& A, double& B, double Angle)
		{
			const double Cosine = std::cos(Angle);
			const double Sine = std::sin(Angle);
			const double NewA = Cosine * A - Sine * B;
			B = Sine * A + Cosine * B;
			A = NewA;
		}
	}

	FRiderForce RiderForceAt(const FPose& Before, const FPose& At, const FPose& After, double TickSeconds)
	{
		const auto Second = [&](double FVector::*Axis, const FVector FPose::*Part) {
			return ((Before.*Part).*Axis - 2.0 * (At.*Part).*Axis + (After.*Part).*Axis) / (TickSeconds * TickSeconds) / 1000.0;
		};
		// The seat's acceleration in the base's frame, m/s^2, and gravity's pull up through the seat.
		FVec Force{-Second(&FVector::X, &FPose::Move), Second(&FVector::Y, &FPose::Move), Second(&FVector::Z, &FPose::Move) + VelomarMotion::Gravity};
		// Into the seat's frame: the seat is the base turned by yaw, then pitch, then roll, so
		// the force is turned back by each, yaw first: about +z by rotate.Z, +y by rotate.Y, -x
		// by rotate.X.
		Turn(Force.X, Force.Y, Radians(At.Rotate.Z));
		Turn(Force.Z, Force.X, Radians(At.Rotate.Y));
		Turn(Force.Y, Force.Z, Radians(-At.Rotate.X));
		return FRiderForce{Force.X, -Force.Y, Force.Z};
	}
}
