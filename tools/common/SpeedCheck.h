// What the rider feels, checked on the receiving side: each axis's speed, and its change of
// speed, implied by consecutive motion commands and their arrival times, against limits in
// the motion guard's units. The sender's safety, judged without trusting the sender.
#pragma once

#include "GameAxes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Velomar
{
	struct FRiderLimits
	{
		// mm/s and deg/s.
		std::optional<std::array<double, 2>> Speed;
		// mm/s^2 and deg/s^2.
		std::optional<std::array<double, 2>> Acceleration;
	};

	struct FSpeedVerdict
	{
		// The first game input beyond each limit, empty when none is.
		std::string_view TooFast;
		std::string_view TooSharp;
	};

	class FSpeedCheck
	{
	public:
		FSpeedCheck(const FGameLimits& Limits, const FRiderLimits& Rider);

		// One motion command, arrived At. A change of one wire count (a 1024th of the limit) is
		// the wire's own rounding, and is never counted against the sender.
		FSpeedVerdict Check(const std::array<int, 6>& Axes, std::chrono::steady_clock::time_point At);

		std::uint64_t TooFastCount() const { return TooFast; }
		std::uint64_t TooSharpCount() const { return TooSharp; }

	private:
		FGameLimits Limits;
		FRiderLimits Rider;
		std::optional<std::chrono::steady_clock::time_point> LastAt;
		std::array<double, 6> LastValue{};
		std::optional<std::array<double, 6>> LastSpeed;
		double LastInterval = 0.0;
		std::uint64_t TooFast = 0;
		std::uint64_t TooSharp = 0;
	};
}
