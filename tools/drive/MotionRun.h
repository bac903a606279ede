// Drives the platform from a wave or a profile: starts the sender, sends at a steady
// rate, eases in and out, closes the sender and reports how well the rate was kept.
#pragma once

#include "BlueprintFace.h"
#include "CoreMinimal.h"
#include "GameAxes.h"
#include "Motion.h"
#include "Pacing.h"
#include "VelomarGuardParameters.h"
#include "VelomarMotionGuard.h"
#include "VelomarRigGeometry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace Velomar
{

	struct FSenderOptions
	{
		std::string RemoteIP{Blueprint::DefaultRemoteIP};
		int RemotePort = Blueprint::DefaultRemotePort;
		std::string IPConfig;
		FGameLimits Limits;
		// The plug-in's motion guard, through which every motion the driver sends goes.
		FVelomarGuardParameters Guard;
		// Given, the guard also keeps every pose within this rig's legs, less the margin (mm).
		std::optional<FVelomarRigGeometry> Workspace;
		double WorkspaceMargin = 0.0;
	};

	// A guard with the sender's limits and, when it has one, its workspace.
	void ConfigureGuard(FVelomarMotionGuard& Guard, const FSenderOptions& Sender);

	struct FMotionRun
	{
		std::function<FMotionSample(double)> Sample;
		double Duration = 0.0;
		double RateHz = 50.0;
		// The largest |value| the motion asks of each input, to check against the limits first.
		FMotionSample Peak;
		// Motion beyond a limit is clipped at the limit; without this it is refused.
		bool bAllowClipping = false;
	};

	// Refuses (FUserError, nothing sent) motion that asks more than a limit allows, unless
	// clipping is allowed, and motion on an axis whose limit is zero.
	void CheckAgainstLimits(const FMotionRun& Run, const FGameLimits& Limits);

	// Returns the exit code: done, the work failed (a send failed or the sender would not
	// start), or interrupted (eased out first).
	int RunMotion(const FSenderOptions& Sender, const FMotionRun& Run, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);

	// The limits on the plug-in, as SetPositionLimit and SetRotationLimit take them.
	void ApplyLimits(const FGameLimits& Limits);
	// Starts the sender towards Sender and sets its limits; says what to check when it will not start.
	bool StartSender(const FSenderOptions& Sender, std::ostream& Err);
	// Prints the run's summary and returns its exit code.
	int FinishRun(const FPacer& Pacer, std::uint64_t Failed, FPacer::FClock::time_point Start, double RateHz, bool bStopped, std::ostream& Out,
		std::ostream& Err);

	struct FPose
	{
		FVector Move = FVector(0.0, 0.0, 0.0);
		FVector Rotate = FVector(0.0, 0.0, 0.0);
	};
}
