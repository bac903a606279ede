// What the datagrams between two frames of the browser view spanned. A frame shows the latest
// datagram; this is its company, so that a spike shorter than a frame, or a wave faster than
// the frames, is drawn as the envelope it truly had and counted, not sampled away.
#pragma once

#include "WireDecoder.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace Velomar
{
	struct FFrameEnvelope
	{
		using FClock = std::chrono::steady_clock;

		// One datagram, arrived At. Reachable: for a motion command, whether the page's rig
		// reaches it (nothing when the limits are not known).
		void Add(const FDecodedDatagram& Decoded, FClock::time_point At, std::optional<bool> Reachable);
		// The next frame starts its own span; the totals and the last arrival go on.
		void NextFrame();

		// Since the last frame.
		std::uint64_t Datagrams = 0;
		std::uint64_t Motion = 0;
		std::uint64_t Unreachable = 0;
		// Each wire field's lowest and highest, when Motion > 0.
		std::array<int, 6> Lowest{};
		std::array<int, 6> Highest{};
		// The longest wait for one of these datagrams, counted from the datagram before it;
		// nothing when none had one before it.
		std::optional<double> LongestGapMilliseconds;
		// When the latest motion command among them arrived, when Motion > 0.
		FClock::time_point LatestMotion;

		// Since the monitor started.
		std::uint64_t UnreachableTotal = 0;
		std::optional<FClock::time_point> LastArrival;
	};
}
