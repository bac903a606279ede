// What velomar-monitor prints: one line per datagram (plain or JSON), a CSV record,
// the live terminal view and the summary.
#pragma once

#include "GameAxes.h"
#include "ReceiverStats.h"
#include "UdpReceiver.h"
#include "WireDecoder.h"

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
	};

	// "motion x=+128 y=-256 ..." with the game's axes when the limits are known; stable for golden files.
	std::string FormatPlainLine(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, const std::optional<FGameLimits>& Limits);
	std::string FormatJsonLine(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds,
		const std::optional<FGameLimits>& Limits);
	std::string CsvHeader();
	std::string FormatCsvRow(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds);
	// The whole screen, redrawn in place with ANSI sequences.
	std::string RenderTerminalView(const FMonitorState& State, const std::optional<FGameLimits>& Limits, FReceiverStats::FClock::time_point Now);
	std::string FormatSummary(const FMonitorState& State, double Seconds);
}
