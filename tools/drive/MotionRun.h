// Drives the platform from a wave or a profile: starts the sender, sends at a steady
// rate, eases in and out, closes the sender and reports how well the rate was kept.
#pragma once

#include "BlueprintPalette.h"
#include "CoreMinimal.h"
#include "GameAxes.h"
#include "Motion.h"
#include "Pacing.h"
#include "UDPSenderDestination.h"
#include "UserError.h"
#include "VelomarGuardParameters.h"
#include "VelomarMotionGuard.h"
#include "VelomarRigGeometry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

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
		// Without it a destination that is not one host's is refused.
		bool bAllowBroadcast = false;
		FDriveClock Clock;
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

	// Returns the exit code: done, the work failed (a send failed, the sender would not start,
	// or the platform did not park), or interrupted (eased out first).
	int RunMotion(const FSenderOptions& Sender, const FMotionRun& Run, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop);

	// The limits on the plug-in, as SetPositionLimit and SetRotationLimit take them.
	void ApplyLimits(const FGameLimits& Limits);
	// Why a start towards Destination, resolved from the IPConfig file named so, is refused without
	// --allow-broadcast: empty when it reaches one host. An address from the pin is named after
	// PinName, as the user gave it.
	std::string DestinationRefusal(const FUDPSenderDestination& Destination, const std::string& IPConfig, std::string_view PinName);

	// Starts the sender towards Sender and sets its limits; says what to check when it will not
	// start. Throws FUserError, with nothing sent, for an address or a port the plug-in would
	// refuse, and for a destination DestinationRefusal refuses.
	bool StartSender(const FSenderOptions& Sender, std::ostream& Err);

	// What a guard stepped by for one send.
	struct FGuardStep
	{
		double Seconds = 0.0;
		// The guard was taken at rest first.
		bool bRested = false;
	};

	// The time a guard steps by for each send, as the platform met it: the real time since the
	// last send, at most MaxStepSeconds. A send more than MaxStepSeconds later than its tick
	// (a stalled process, a slow machine) comes after the controller held the last pose: the
	// guard is taken at rest there, and steps one tick from the standstill, so that motion
	// resumes at the acceleration limit rather than at the speed it had before the stall.
	class FRealTimeSteps
	{
	public:
		FRealTimeSteps(FVelomarMotionGuard& Guard, double RateHz, FPacer::FClock::time_point LastSent);
		// For the send about to go at Now.
		FGuardStep Before(FPacer::FClock::time_point Now);

	private:
		FVelomarMotionGuard& Guard;
		double TickSeconds;
		FPacer::FClock::time_point LastSent;
	};

	// A wait for a guard's park, no longer than the longest park its limits allow, counted as
	// the guard counts its steps (so that a stalled process is not taken for a fault): a park
	// that never ends is a fault to report, not a hang.
	class FParkWait
	{
	public:
		// Just after Guard.Park().
		explicit FParkWait(FVelomarMotionGuard& Guard);
		// After each step of the park; a guard taken at rest starts its park anew, and the wait with it.
		void Stepped(const FGuardStep& Step);
		// Not parked yet, and the park may still end.
		bool IsWaiting() const;
		// Not parked, and the longest park is over: a fault.
		bool IsOverdue() const;
		// What happened, that it is a fault, and what to do; Left says what the driver did about it.
		void ReportOverdue(std::ostream& Err, std::string_view Left) const;
		// The longest the park may still take.
		double MostSecondsLeft() const;

	private:
		bool IsParked() const;

		FVelomarMotionGuard& Guard;
		double Longest;
		double Counted = 0.0;
	};

	// Called at each step of an ease home: the first time a second stop signal has come, says
	// that the ease goes on, for up to Seconds more. It is not cut short: a person may be on
	// the rig, and a cut would leave the platform deflected.
	void SayWhenStopRepeated(std::ostream& Err, double Seconds);

	// What ReportOverdue says the driver did when it stopped sending.
	inline constexpr std::string_view StoppedSending =
		"nothing more is sent, so the platform may be left away from neutral: bring it to neutral from its own controller before anyone rides";

	// Prints the summary of a run from Start to End, and whether the platform did not park, and
	// returns its exit code.
	int FinishRun(const FPacer& Pacer, std::uint64_t Failed, FPacer::FClock::time_point Start, FPacer::FClock::time_point End, double RateHz,
		bool bStopped, const FParkWait& Parking, std::ostream& Out, std::ostream& Err);

	struct FPose
	{
		FVector Move = FVector(0.0, 0.0, 0.0);
		FVector Rotate = FVector(0.0, 0.0, 0.0);
	};
}
