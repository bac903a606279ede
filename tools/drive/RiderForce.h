// What the rider feels of the platform's motion: the specific force in the seat's own frame,
// worked out from the poses sent (the second derivative of the translation, and gravity seen
// through the tilt), in the senses of SetSendData's pins.
#pragma once

#include "MotionRun.h"

namespace Velomar
{
	struct FRiderForce
	{
		// m/s^2 along the seat's forward, right and up axes; Up holds gravity (9.80665 at rest).
		double Forward = 0.0;
		double Right = 0.0;
		double Up = 0.0;
	};

	// At the middle of three poses TickSeconds apart.
	FRiderForce RiderForceAt(const FPose& Before, const FPose& At, const FPose& After, double TickSeconds);
}
