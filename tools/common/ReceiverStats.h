// Arrival statistics of a receiver: what a rig builder checks first when the platform
// stutters (rate, jitter, the longest gap) and the counts of each kind.
#pragma once

#include "WireDecoder.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace Velomar
{
	class FReceiverStats
	{
	public:
		using FClock = std::chrono::steady_clock;

		void Add(EDatagramKind Kind, FClock::time_point At);

		std::uint64_t Total() const { return Motion + Brake + Malformed; }
		std::uint64_t MotionCount() const { return Motion; }
		std::uint64_t BrakeCount() const { return Brake; }
		std::uint64_t MalformedCount() const { return Malformed; }
		// Datagrams per second over the whole run.
		double AverageRate() const;
		// The span the live rate is counted over.
		static constexpr std::chrono::seconds RateWindow{1};
		// Datagrams per second over the RateWindow up to At: how many arrived within it, over its
		// length, so that a burst after a silence reads as the few datagrams it is. Nothing when
		// the window holds fewer than two: one datagram is no rate.
		std::optional<double> RecentRate(FClock::time_point At) const;
		// Standard deviation of the gaps between datagrams, in milliseconds.
		double JitterMilliseconds() const;
		double LongestGapMilliseconds() const { return LongestGap; }
		// Milliseconds from the last datagram to At: the silence so far; 0 before the first.
		double SilenceMilliseconds(FClock::time_point At) const;

	private:
		std::uint64_t Motion = 0;
		std::uint64_t Brake = 0;
		std::uint64_t Malformed = 0;
		FClock::time_point First;
		FClock::time_point Last;
		std::uint64_t Gaps = 0;
		double GapMean = 0.0;
		double GapSquares = 0.0;
		double LongestGap = 0.0;
		std::deque<FClock::time_point> RecentArrivals;
	};
}
