// The line velomar-monitor writes for each datagram: plain or JSON.
#pragma once

#include "GameAxes.h"
#include "MonitorView.h"
#include "SpeedCheck.h"
#include "StewartPlatform.h"
#include "UdpReceiver.h"
#include "WireDecoder.h"

#include <optional>

namespace Velomar
{
	// "motion x=+128 y=-256 ..." with the game's axes when the limits are known; stable for golden files.
	// Legs, when given, are the rig's leg lengths for a motion command's pose.
	// Speed, when given, is the verdict on a motion command's implied speed and acceleration.
	void AppendPlainLine(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, const std::optional<FGameLimits>& Limits,
		const FLegState* Legs = nullptr, const FSpeedVerdict* Speed = nullptr);
	void AppendJsonLine(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds,
		const std::optional<FGameLimits>& Limits, const FLegState* Legs = nullptr, const FSpeedVerdict* Speed = nullptr);
}
