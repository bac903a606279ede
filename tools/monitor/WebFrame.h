// What the browser view is told, as JSON: the rig once when a browser connects, then a frame
// of the latest state several times a second. Everything the page draws is worked out here,
// so that the page restates neither the wire's axis map nor the rig's kinematics.
#pragma once

#include "FrameEnvelope.h"
#include "GameAxes.h"
#include "MonitorView.h"
#include "StewartPlatform.h"

#include <optional>
#include <string>

namespace Velomar
{
	struct FWebRig
	{
		FVelomarRigGeometry Geometry;
		std::string GeometrySource; // the geometry file, or empty for the documented default
		std::optional<FGameLimits> Limits;
	};

	// The game's inputs (name, unit, wire field, limit), the base's joints, the legs' neutral
	// lengths and stroke.
	std::string RigMessage(const FWebRig& Rig, const std::string& Listening);

	// The counts, rate, jitter, longest gap, brake light and last malformed datagram; the last
	// motion command's wire values and, with the limits, its pose, legs and the platform's
	// placement; the envelope of every datagram since the frame before, with when the latest
	// motion command among them arrived; and the time on the same clock when the frame was made.
	std::string FrameMessage(const FWebRig& Rig, const FVelomarRigModel& Kinematics, const FMonitorState& State,
		const FFrameEnvelope& Envelope, FReceiverStats::FClock::time_point Now);
}
