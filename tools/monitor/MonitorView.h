// What velomar-monitor prints: one line per datagram (plain or JSON), a CSV record,
// the live terminal view and the summary.
#pragma once

#include "GameAxes.h"
#include "ReceiverStats.h"
#include "SpeedCheck.h"
#include "StewartPlatform.h"
#include "UdpReceiver.h"
#include "WireDecoder.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

	// "motion x=+128 y=-256 ..." with the game's axes when the limits are known; stable for golden files.
	// Legs, when given, are the rig's leg lengths for a motion command's pose.
	// Speed, when given, is the verdict on a motion command's implied speed and acceleration.
	void AppendPlainLine(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, const std::optional<FGameLimits>& Limits,
		const FLegState* Legs = nullptr, const FSpeedVerdict* Speed = nullptr);
	void AppendJsonLine(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds,
		const std::optional<FGameLimits>& Limits, const FLegState* Legs = nullptr, const FSpeedVerdict* Speed = nullptr);
	std::string CsvHeader();
	void AppendCsvRow(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds);

	struct FViewStyle
	{
		std::size_t Width = 80; // the layout fits 50 to 80 columns; wider terminals get 80
		bool bColor = true;		// off when NO_COLOR is set
	};
	inline constexpr std::size_t NarrowestView = 50;
	inline constexpr std::size_t WidestView = 80;

	// The live view's lines, none wider than Style.Width once colours are left out.
	std::vector<std::string> TerminalViewLines(
		const FMonitorState& State, const std::optional<FGameLimits>& Limits, FReceiverStats::FClock::time_point Now, const FViewStyle& Style);
	// Draws the lines over the last frame in place: no clearing, so nothing flickers.
	std::string TerminalFrame(const std::vector<std::string>& Lines);
	// The alternate screen with the cursor hidden, and back to the user's screen as it was.
	std::string_view EnterTerminalView();
	std::string_view LeaveTerminalView();
	std::string FormatSummary(const FMonitorState& State, double Seconds);
}
