#pragma once

#include "CoreMinimal.h"
#include "VelomarMotionGuard.h"

// Brings the platform home when the game stops driving it: after the last guard stepped
// through the nodes goes quiet (a destroyed actor, the end of Play In Editor, a level change, a
// paused game), the watch parks a copy of it at the guard's own limits from the core ticker,
// which outlives every world, and sends each pose. When the game steps the guard again, the
// guard carries on from where the watch left the platform and engages again.
namespace VelomarSixAxis
{
	class FParkWatch
	{
	public:
		// Steps that stop for longer than this leave the platform to the watch.
		static constexpr double SilenceSeconds = 0.5;

		// Before a node steps Guard: if the watch has moved the platform since the last step,
		// Guard takes the watch's state and engages again from there.
		void Resume(FVelomarMotionGuard& Guard);
		// After a node stepped Guard: the pose it asked for and what the guard made of it.
		void Watch(const FVelomarMotionGuard& Guard, const FVector& Move, const FVector& Rotate);
		// One tick of the core ticker.
		void Tick(double DeltaSeconds);
		// Parks the watched guard now, paced in real time, before the sender closes: the last
		// chance to bring the platform home.
		void Finish();

	private:
		void StepAndSend(double DeltaSeconds);

		FVelomarMotionGuard Guard;
		bool bWatching = false;
		bool bTookOver = false;
		double Silence = 0.0;
		FVector LastMove = FVector(0.0, 0.0, 0.0);
		FVector LastRotate = FVector(0.0, 0.0, 0.0);
	};

	// The module's one watch, as there is one sender.
	FParkWatch& GetParkWatch();
}
