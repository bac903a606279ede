/*
 * Keeps running statistics of datagram arrivals, holding single arrival times only for the last
 * RateWindow. Add updates all the state, and the queries derive their figures from it. Arrivals
 * must be added in time order, as each gap is measured from the one before.
 */
#include "ReceiverStats.h"

#include <algorithm>
#include <cmath>

namespace Velomar
{
	void FReceiverStats::Add(EDatagramKind Kind, FClock::time_point At)
	{
		if (Total() == 0)
		{
			First = At;
		}
		else
		{
			// Welford's running mean and variance of the gaps.
			const double Gap = std::chrono::duration<double, std::milli>(At - Last).count();
			++Gaps;
			const double Delta = Gap - GapMean;
			GapMean += Delta / static_cast<double>(Gaps);
			// Gaps of 10 and 20 ms: the second has Delta 10 and moves the mean to 15, adding 10 *
			// 5 = 50, so the jitter is sqrt(50 / 1), about 7.07 ms.
			GapSquares += Delta * (Gap - GapMean);
			LongestGap = std::max(LongestGap, Gap);
		}
		Last = At;
		(Kind == EDatagramKind::Motion ? Motion : Kind == EDatagramKind::Malformed ? Malformed : Brake) += 1;
		RecentArrivals.push_back(At);
		// The arrival just added has age zero, so the queue never runs empty here.
		while (At - RecentArrivals.front() >= RateWindow)
		{
			RecentArrivals.pop_front();
		}
	}

	double FReceiverStats::AverageRate() const
	{
		const double Seconds = std::chrono::duration<double>(Last - First).count();
		// Eleven datagrams over one second span ten gaps: 10 per second.
		return Total() > 1 && Seconds > 0.0 ? static_cast<double>(Total() - 1) / Seconds : 0.0;
	}

	std::optional<double> FReceiverStats::RecentRate(FClock::time_point At) const
	{
		// Add alone trims the queue, so after a silence it still holds old arrivals that must be
		// left out.
		const auto Within = std::count_if(RecentArrivals.begin(), RecentArrivals.end(),
			[At](FClock::time_point Arrival) { return Arrival <= At && At - Arrival < RateWindow; });
		if (Within < 2)
		{
			return std::nullopt;
		}
		return static_cast<double>(Within) / std::chrono::duration<double>(RateWindow).count();
	}

	double FReceiverStats::JitterMilliseconds() const
	{
		return Gaps > 1 ? std::sqrt(GapSquares / static_cast<double>(Gaps - 1)) : 0.0;
	}

	double FReceiverStats::SilenceMilliseconds(FClock::time_point At) const
	{
		return Total() == 0 ? 0.0 : std::max(0.0, std::chrono::duration<double, std::milli>(At - Last).count());
	}
}
