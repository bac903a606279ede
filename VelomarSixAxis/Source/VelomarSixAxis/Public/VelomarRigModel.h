#pragma once

#include "CoreMinimal.h"
#include "VelomarRigGeometry.h"

// The platform's legs for a pose, by inverse kinematics, in the SetSendData pin's own senses:
//
//   move.X   + backward        rotate.X  + raises the left side
//   move.Y   + left            rotate.Y  + raises the front
//   move.Z   + up              rotate.Z  + turns right
//
// The model works in the base's frame, X ahead, Y left, Z up (mm, the origin at the base's
// centre), so move.X, rotate.Y and rotate.Z enter it with their signs turned; the rotation is
// rotate.Z, then rotate.Y, then rotate.X, about the platform's centre.
class VELOMARSIXAXIS_API FVelomarRigModel
{
public:
	// A geometry with a problem (see Problem) describes no rig: every pose is beyond it.
	explicit FVelomarRigModel(const FVelomarRigGeometry& Geometry);

	// What makes Geometry no rig, naming the field, or empty: a value that is no finite number,
	// a radius, height or stroke not above 0 or beyond a kilometre, not six angles, two joints
	// of a circle in one place, or a stroke as long as a leg at neutral.
	static FString Problem(const FVelomarRigGeometry& Geometry);

	bool IsValid() const { return bValid; }

	// Each leg's length for the pose, mm.
	void LegLengths(const FVector& Move, const FVector& Rotate, double (&OutLengths)[6]) const;
	// Each leg's travel left before its stroke's end for the pose, mm: negative beyond it; every
	// leg beyond for a pose that is no number, or a geometry with a problem.
	void LegMargins(const FVector& Move, const FVector& Rotate, double (&OutMargins)[6]) const;
	// The least of the six.
	double TightestMargin(const FVector& Move, const FVector& Rotate) const;

	// Where the platform is for a pose, in the base's frame: its centre, its own X, Y and Z
	// axes, and its six joints.
	struct FPlacement
	{
		FVector Centre;
		FVector Axes[3];
		FVector Joints[6];
	};
	FPlacement PlacementFor(const FVector& Move, const FVector& Rotate) const;

	double NeutralLegLength(int32 Leg) const { return NeutralLengths[Leg]; }
	const FVector& BaseJoint(int32 Leg) const { return BaseJoints[Leg]; }
	double GetNeutralHeight() const { return NeutralHeight; }
	double GetStroke() const { return Stroke; }

private:
	// A platform joint already turned, moved by the pose's move.
	FVector Placed(const FVector& Turned, const FVector& Move) const;

	FVector BaseJoints[6];
	FVector PlatformJoints[6];
	double NeutralLengths[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	double NeutralHeight = 0.0;
	double Stroke = 0.0;
	bool bValid = false;
};
