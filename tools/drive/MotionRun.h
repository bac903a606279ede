// Drives the platform from a wave or a profile: starts the sender, sends at a steady
// rate, eases in and out, closes the sender and reports how well the rate was kept.
#pragma once

#include "GameAxes.h"
#include "Motion.h"

#include <atomic>
#include <functional>
#include <ostream>
#include <string>

namespace Velomar
{
	struct FSenderOptions
	{
		std::string RemoteIP = "192.168.1.101";
		int RemotePort = 11000;
		std::string IPConfig;
		FGameLimits Limits;
	};

	struct FMotionRun
	{
		std::function<FMotionSample(double)> Sample;
		double Duration = 0.0;
		double RateHz = 50.0;
	};

	// Returns the exit code: 0, or 2 when the sender would not start.
	int RunMotion(const FSenderOptions& Sender, const FMotionRun& Run, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);
}
