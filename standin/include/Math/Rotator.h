#pragma once

#include "Math/Vector.h"

// Pitch, yaw and roll in degrees, as the engine's. Pitch turns the nose up, yaw to the right,
// roll the right side down.
struct FRotator
{
	double Pitch = 0.0;
	double Yaw = 0.0;
	double Roll = 0.0;

	FRotator() = default;
	FRotator(double InPitch, double InYaw, double InRoll)
		: Pitch(InPitch)
		, Yaw(InYaw)
		, Roll(InRoll)
	{
	}

	// V in the rotated frame: its components along the frame's forward, right and up axes.
	FVector UnrotateVector(const FVector& V) const;
	// V given in the rotated frame, in the world's: UnrotateVector undone.
	FVector RotateVector(const FVector& V) const;
};
