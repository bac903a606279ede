/*
 * Folds each datagram into the counts, extremes and longest gap of the current span, until
 * NextFrame starts a fresh one.
 */
#include "FrameEnvelope.h"

#include <algorithm>

namespace Velomar
{
	void FFrameEnvelope::Add(const FDecodedDatagram& Decoded, FClock::time_point At, std::optional<bool> Reachable)
	{
		if (LastArrival)
		{
			// Measured before LastArrival moves on, and for datagrams of any kind.
			LongestGapMilliseconds = std::max(LongestGapMilliseconds.value_or(0.0), std::chrono::duration<double, std::milli>(At - *LastArrival).count());
		}
		LastArrival = At;
		++Datagrams;
		if (Decoded.Kind != EDatagramKind::Motion)
		{
			return;
		}
		for (std::size_t Field = 0; Field < Decoded.Axes.size(); ++Field)
		{
			// Motion still excludes this command, so zero marks the first one, whose values
			// replace the initial zeros.
			Lowest[Field] = Motion == 0 ? Decoded.Axes[Field] : std::min(Lowest[Field], Decoded.Axes[Field]);
			Highest[Field] = Motion == 0 ? Decoded.Axes[Field] : std::max(Highest[Field], Decoded.Axes[Field]);
		}
		++Motion;
		LatestMotion = At;
		// An unknown reach compares unequal to false and adds nothing.
		const std::uint64_t Beyond = Reachable == false ? 1 : 0;
		Unreachable += Beyond;
		UnreachableTotal += Beyond;
	}

	void FFrameEnvelope::NextFrame()
	{
		FFrameEnvelope Next;
		Next.UnreachableTotal = UnreachableTotal;
		Next.LastArrival = LastArrival;
		*this = Next;
	}
}
