/*
 * Keeps a copy of the last stepped guard and, once Tick has counted enough silence, parks that
 * copy and sends each pose through UAxisCommand. A caller runs Resume before its own step and
 * Watch after it, because Watch overwrites the copy that Resume hands back. bTookOver tells
 * whether the copy has moved on since that last step. Finish runs the same park in a blocking
 * loop.
 */
#include "ParkWatch.h"

#include "AxisCommand.h"
#include "HAL/PlatformProcess.h"
#include "UDPSender.h"
#include "VelomarSixAxisLog.h"

namespace VelomarSixAxis
{
	namespace
	{
		// Finish paces its park at this step.
		constexpr double FinishStepSeconds = 0.01;
		// Longer than any park the guard's limits give from full stroke at full speed.
		constexpr double LongestFinishSeconds = 30.0;
	}

	void FParkWatch::Resume(FVelomarMotionGuard& InOutGuard)
	{
		if (bWatching && bTookOver)
		{
			UE_LOG(
				LogVelomarSixAxis, Log, TEXT("Motion guard: stepped again after the park watch moved the platform; engaging from there"));
			InOutGuard = Guard;
			InOutGuard.Engage();
			bTookOver = false;
		}
	}

	void FParkWatch::Watch(const FVelomarMotionGuard& SteppedGuard, const FVector& Move, const FVector& Rotate)
	{
		Guard = SteppedGuard;
		LastMove = Move;
		LastRotate = Rotate;
		Silence = 0.0;
		bWatching = true;
		bTookOver = false;
	}

	void FParkWatch::Tick(const double DeltaSeconds)
	{
		if (!bWatching || Guard.GetState() == EVelomarGuardState::Parked)
		{
			return;
		}
		if (!bTookOver)
		{
			Silence += DeltaSeconds;
			// Exactly SilenceSeconds still waits: after two ticks of 0.25 s the sum is 0.5, and
			// the next tick takes over.
			if (Silence <= SilenceSeconds)
			{
				return;
			}
			UE_LOG(LogVelomarSixAxis, Warning, TEXT("Motion guard: not stepped for %.1f s; parking the platform"), Silence);
			bTookOver = true;
			Guard.Park();
		}
		StepAndSend(DeltaSeconds);
	}

	void FParkWatch::Finish()
	{
		// Without a sender nothing would reach the platform: quitting is not held up for it.
		if (!bWatching || Guard.GetState() == EVelomarGuardState::Parked || !UUDPSender::IsSenderOpen())
		{
			return;
		}
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("Motion guard: the platform is not parked; parking it before the sender closes"));
		if (!bTookOver)
		{
			bTookOver = true;
			Guard.Park();
		}
		// Waited adds up nominal steps, not clock time, so the loop ends after about 3000 steps
		// even if the guard never reports Parked.
		for (double Waited = 0.0; Guard.GetState() != EVelomarGuardState::Parked && Waited < LongestFinishSeconds;
			 Waited += FinishStepSeconds)
		{
			FPlatformProcess::Sleep(static_cast<float>(FinishStepSeconds));
			StepAndSend(FinishStepSeconds);
		}
	}

	void FParkWatch::StepAndSend(const double DeltaSeconds)
	{
		FVector Move;
		FVector Rotate;
		Guard.Step(LastMove, LastRotate, DeltaSeconds, Move, Rotate);
		if (UUDPSender::IsSenderOpen())
		{
			UAxisCommand::SetSendData(Move, Rotate);
		}
	}

	FParkWatch& GetParkWatch()
	{
		static FParkWatch Watch;
		return Watch;
	}
}
