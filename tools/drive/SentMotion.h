// What the platform last got from the driver, and the ease that brings it home from there:
// an ease starts from the datagram the platform really got, in that datagram's own fraction
// of each stroke, whatever limits or texts came after it.
#pragma once

#include "CoreMinimal.h"
#include "Pacing.h"
#include "VelomarGuardParameters.h"

#include <ostream>
#include <string>
#include <string_view>

namespace Velomar
{
	// How an ease to neutral ended.
	enum class EEaseEnd
	{
		Home,
		// Home, but not every command of the ease went out.
		SendFailed,
		// The guard did not park within the longest park its limits allow: a fault, after which
		// nothing more should go to the platform.
		NotParked,
	};

	class FSentMotion
	{
	public:
		// After a SetSendData on an open sender: the pose, encoded with the limits in force.
		void Pose(const FVector& Move, const FVector& Rotate);
		// After ZarnUDPSender_SendStr sent Text: a motion command is the pose its fields stand
		// for; any other text leaves the platform where it was.
		void Text(std::string_view Text);
		// Nothing sent yet, or brought home.
		void Neutral();

		bool IsDeflected() const { return bDeflected; }
		// "move.Z 40 mm, rotate.X 5 deg": the axes away from neutral, for a message.
		std::string Describe() const;

		// From the last datagram to neutral through the plug-in's motion guard with Guard's
		// limits, in AskedSeconds or the time they need, paced in real time with the limits the
		// datagram was encoded with; the limits in force are set back after. A stall skips the
		// missed deadlines rather than sending them in a burst, and the ease goes on from the
		// standstill it left the platform in. Each failure is said on Err.
		EEaseEnd EaseToNeutral(const FVelomarGuardParameters& Guard, double AskedSeconds, double RateHz, std::ostream& Err, const FDriveClock& Clock);

	private:
		FVector Move = FVector(0.0, 0.0, 0.0);
		FVector Rotate = FVector(0.0, 0.0, 0.0);
		FVector PositionLimit = FVector(0.0, 0.0, 0.0);
		FVector RotationLimit = FVector(0.0, 0.0, 0.0);
		bool bDeflected = false;
	};
}
