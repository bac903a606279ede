// What velomar-monitor has seen, which each of its outputs shows, the wording they share,
// and the summary at the end.
#pragma once

#include "ReceiverStats.h"
#include "SpeedCheck.h"
#include "UdpReceiver.h"
#include "WireDecoder.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Velomar
{
	struct FMonitorState
	{
		std::string Listening;
		std::string LastSender;
		std::optional<FDecodedDatagram> LastMotion;
		std::optional<EDatagramKind> Brake;
		std::optional<std::string> LastMalformed;
		FReceiverStats Stats;
		// With a rig's geometry: motion commands that would take a leg beyond its stroke.
		bool bCheckingReach = false;
		std::uint64_t UnreachablePoses = 0;
		// With the rider's limits: the speed and acceleration each motion command implies.
		std::optional<FSpeedCheck> Speed;

		// Counts one datagram and keeps what the live view shows of it.
		void Add(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram);
	};

	// Lines are appended to a buffer that the monitor writes out once per batch of datagrams.
	using FOutput = fmt::memory_buffer;

	// Zero without a sign, as the golden files have it; a negative value carries its own.
	inline const char* SignPrefix(int Value)
	{
		return Value > 0 ? "+" : "";
	}

	// A stop or run command, as the lines and the live view name it.
	const char* BrakeText(EDatagramKind Kind);

	std::string FormatSummary(const FMonitorState& State, double Seconds);
}
