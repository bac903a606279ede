#pragma once

#include "BlueprintPalette.h"
#include "GameAxes.h"
#include "SpeedCheck.h"
#include "UdpReceiver.h"
#include "VelomarRigGeometry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Velomar
{
	struct FTerminal
	{
		std::function<std::size_t()> Columns;
		bool bColor = true;
	};

	struct FMonitorOptions
	{
		FEndpoint Listen{"0.0.0.0", Blueprint::DefaultRemotePort};
		std::optional<FGameLimits> Limits;
		// With the limits: leg lengths of this rig for every motion command.
		std::optional<FVelomarRigGeometry> Geometry;
		std::string GeometryPath;
		// With the limits: motion commands whose implied speed or acceleration exceeds these are flagged and counted.
		FRiderLimits Rider;
		// Serve the view in the browser here; its rig is Geometry, or the default one.
		std::optional<FEndpoint> Http;
		// Host names beside addresses and localhost that the browser view answers to.
		std::vector<std::string> AllowedHosts;
		bool bPlain = false;
		bool bJson = false;
		std::optional<FTerminal> Terminal; // set when the output is a terminal: the live view by default
		std::string RecordPath;
		std::uint64_t Count = 0; // 0: no limit
		double Seconds = 0.0;	 // 0: no limit
	};

	// Receives until Count datagrams, Seconds or Stop; returns the exit code.
	int RunMonitor(const FMonitorOptions& Options, FUdpReceiver& Receiver, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);

	// The command line of velomar-monitor; Terminal as in FMonitorOptions.
	int MonitorMain(int Argc, const char* const* Argv, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop,
		const std::optional<FTerminal>& Terminal);
}
