#pragma once

#include "CoreMinimal.h"
#include "VelomarMotionGuard.h"
#include "VelomarRigGeometry.h"

// What the platform last got and when, and the one guard that moves it. Every motion command
// that leaves the sender, by any path, is noted here; the motion guard nodes step this guard,
// from where the platform is, by the real time since it last got a pose. The guard a graph
// holds carries its parameters and who it is: it drives the platform once it has engaged it.
// From the core ticker, which outlives every world, the platform is parked when nothing has
// sent it motion for SilenceSeconds (a destroyed actor, the end of Play In Editor, a paused
// game), and it stays parked until a guard engages it again.
namespace VelomarSixAxis
{
	class FPlatformState
	{
	public:
		// Real seconds without motion sent, by any path, after which the platform is parked.
		static constexpr double SilenceSeconds = 0.5;
		using FClock = double (*)();

		FPlatformState();

		// Every datagram the socket took: a motion command is where the platform now is.
		void NoteSent(const uint8* Data, int32 Count);

		// The last motion command's field for one axis (0..5: move X, Y, Z, rotate X, Y, Z), in
		// 1024ths of its limit; 0 before any.
		int32 GetSentCount(const int32 Axis) const { return Counts[Axis]; }

		// The motion guard nodes.
		void Step(FVelomarMotionGuard& Caller, const FVector& Move, const FVector& Rotate, double DeltaSeconds, FVector& OutMove,
			FVector& OutRotate);
		void Engage(FVelomarMotionGuard& Caller);
		void Park(const FVelomarMotionGuard& Caller, bool bEmergency);
		void LimitToWorkspace(const FVelomarRigGeometry& Geometry, double MarginMm);
		void StopLimitingToWorkspace() { Guard.StopLimitingToWorkspace(); }
		bool IsParked() const;
		bool IsEngagedBy(const FVelomarMotionGuard& Caller) const;
		int32 GetWorkspaceLimitedCount() const;

		// One tick of the core ticker.
		void Tick();
		// Finishes the park, paced in real time, before the sender's socket goes: the last
		// chance to bring the platform home.
		void Finish();

		// The sender the platform components opened closes once the platform is home: at once
		// when it is, else when the watch has parked it, so that no end of play cuts the platform
		// off deflected or holds the game thread for a park. Any start makes the sender its
		// starter's; a component that shares it keeps it open.
		void NoteSenderStarted()
		{
			bCloseSenderWhenHome = false;
			bComponentsOpenedSender = false;
		}
		void NoteComponentsOpenedSender() { bComponentsOpenedSender = true; }
		bool DidComponentsOpenSender() const { return bComponentsOpenedSender; }
		void KeepSenderOpen() { bCloseSenderWhenHome = false; }
		void CloseSenderWhenHome();
		void CloseSenderIfHome();

		// Native only: the real-time clock (FPlatformTime::Seconds unless set), for tests that
		// run real time apart from the game's; null puts the platform's clock back.
		void SetClock(FClock InClock);

	private:
		bool IsOwner(const FVelomarMotionGuard& Caller) const;
		// Whether the guard that engaged the platform has stepped within SilenceSeconds.
		bool IsOwnerDriving(double Now) const;
		void StartParking(const FVelomarGuardParameters& Parameters, bool bEmergency);
		// One step of the guard from where the platform is; returns the time it counted.
		double StepGuard(const FVector& Move, const FVector& Rotate, double DeltaSeconds, FVector& OutMove, FVector& OutRotate);
		// The watch's step: the park carried on and its pose sent.
		double StepAndSend();
		// The last pose sent, at the limits in force.
		void PlatformPose(FVector& OutMove, FVector& OutRotate) const;

		FVelomarMotionGuard Guard;
		FClock Clock;
		int32 Counts[6] = {0, 0, 0, 0, 0, 0};
		double CountsPerSecond[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
		double SentAt = 0.0;
		bool bSent = false;
		int32 Owner = 0;
		int32 LastIdentity = 0;
		double OwnerSteppedAt = 0.0;
		bool bWatchParking = false;
		bool bToldOfSecondGuard = false;
		bool bCloseSenderWhenHome = false;
		bool bComponentsOpenedSender = false;
	};

	// The module's one platform, as there is one sender.
	FPlatformState& GetPlatform();
}
