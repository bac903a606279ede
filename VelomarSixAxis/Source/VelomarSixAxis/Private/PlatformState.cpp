#include "PlatformState.h"

#include "AxisCommand.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Math/NumericLimits.h"
#include "Math/UnrealMathUtility.h"
#include "PlatformCommand.h"
#include "UDPSender.h"
#include "VelomarSixAxisLog.h"

namespace VelomarSixAxis
{
	namespace
	{
		// Finish paces its park at this step.
		constexpr double FinishStepSeconds = 0.01;

		bool IsMoving(const EVelomarGuardState State)
		{
			return State == EVelomarGuardState::Engaging || State == EVelomarGuardState::Engaged;
		}
	}

	FPlatformState::FPlatformState()
		: Clock(&FPlatformTime::Seconds)
	{
	}

	void FPlatformState::NoteSent(const uint8* const Data, const int32 Count)
	{
		int32 Got[6];
		if (!ReadMotionCommand(Data, Count, Got))
		{
			return;
		}
		const double Now = Clock();
		const double Since = Now - SentAt;
		// A speed only over a step the guard counts: after a longer gap the platform stood still.
		const bool bMoving = bSent && Since > 0.0 && Since <= FVelomarMotionGuard::MaxStepSeconds;
		for (int32 Axis = 0; Axis < 6; ++Axis)
		{
			CountsPerSecond[Axis] = bMoving ? (Got[Axis] - Counts[Axis]) / Since : 0.0;
			Counts[Axis] = Got[Axis];
		}
		SentAt = Now;
		bSent = true;
	}

	bool FPlatformState::IsOwner(const FVelomarMotionGuard& Caller) const
	{
		return Caller.PlatformIdentity != 0 && Caller.PlatformIdentity == Owner;
	}

	bool FPlatformState::IsOwnerDriving(const double Now) const
	{
		return Owner != 0 && Now - OwnerSteppedAt <= SilenceSeconds;
	}

	void FPlatformState::Step(FVelomarMotionGuard& Caller, const FVector& Move, const FVector& Rotate, const double DeltaSeconds,
		FVector& OutMove, FVector& OutRotate)
	{
		const double Now = Clock();
		if (IsOwner(Caller))
		{
			Guard.Parameters = Caller.Parameters;
			OwnerSteppedAt = Now;
			bToldOfSecondGuard = false;
		}
		else if (Guard.GetState() != EVelomarGuardState::Parked && IsOwnerDriving(Now))
		{
			if (!bToldOfSecondGuard)
			{
				UE_LOG(LogVelomarSixAxis, Warning,
					TEXT("Motion guard: a second guard is stepped while another drives the platform; it holds the platform where it is "
						 "until EngageGuard is called with it"));
				UUDPSender::ScreenMsg(TEXT("Motion guard: a second guard is stepped while another drives the platform"));
				bToldOfSecondGuard = true;
			}
			PlatformPose(OutMove, OutRotate);
			return;
		}
		else if (IsMoving(Guard.GetState()))
		{
			// Whoever engaged the platform has gone: a guard that never engaged it brings it home.
			UE_LOG(LogVelomarSixAxis, Warning,
				TEXT("Motion guard: stepped by a guard that did not engage the platform; parking it until EngageGuard is called"));
			StartParking(Caller.Parameters, false);
		}
		else if (Guard.GetState() == EVelomarGuardState::Parked)
		{
			// Nobody drives the platform: a park that a move by another path needs is the caller's.
			Guard.Parameters = Caller.Parameters;
		}
		bWatchParking = false;
		StepGuard(Move, Rotate, DeltaSeconds, OutMove, OutRotate);
	}

	double FPlatformState::StepGuard(
		const FVector& Move, const FVector& Rotate, const double DeltaSeconds, FVector& OutMove, FVector& OutRotate)
	{
		const double Since = bSent ? FMath::Max(Clock() - SentAt, 0.0) : TNumericLimits<double>::Max();
		const bool bGap = bSent && Since > FVelomarMotionGuard::MaxStepSeconds;
		if (bSent)
		{
			static constexpr double AtRest[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
			Guard.Follow(Counts, bGap ? AtRest : CountsPerSecond);
		}
		if (bGap)
		{
			// The controller held the last pose through the gap: the platform stands there, and
			// this pose is where its motion starts again, from rest.
			Guard.Rest();
		}
		// Never more than the real time since the platform last got a pose: a dilated, fixed
		// or overridden game delta cannot make the platform faster than the guard's limits.
		const bool bGoodTime = DeltaSeconds >= 0.0 && FMath::IsFinite(DeltaSeconds);
		const double Delta = !bGoodTime ? DeltaSeconds : (bGap ? 0.0 : FMath::Min(DeltaSeconds, Since));
		Guard.Step(Move, Rotate, Delta, OutMove, OutRotate);
		return bGoodTime ? FMath::Min(Delta, FVelomarMotionGuard::MaxStepSeconds) : 0.0;
	}

	void FPlatformState::Engage(FVelomarMotionGuard& Caller)
	{
		if (Caller.PlatformIdentity == 0)
		{
			Caller.PlatformIdentity = ++LastIdentity;
		}
		Owner = Caller.PlatformIdentity;
		OwnerSteppedAt = Clock();
		Guard.Parameters = Caller.Parameters;
		bWatchParking = false;
		bToldOfSecondGuard = false;
		// Engaged already (another guard, a respawn): carries on from where the platform is.
		Guard.Engage();
	}

	void FPlatformState::Park(const FVelomarMotionGuard& Caller, const bool bEmergency)
	{
		StartParking(Caller.Parameters, bEmergency);
	}

	void FPlatformState::StartParking(const FVelomarGuardParameters& Parameters, const bool bEmergency)
	{
		Guard.Parameters = Parameters;
		if (bSent)
		{
			Guard.Follow(Counts, CountsPerSecond);
		}
		if (bEmergency)
		{
			Guard.EmergencyPark();
		}
		else
		{
			Guard.Park();
		}
	}

	void FPlatformState::LimitToWorkspace(const FVelomarRigGeometry& Geometry, const double MarginMm)
	{
		Guard.LimitToWorkspace(Geometry, MarginMm);
	}

	bool FPlatformState::IsParked() const
	{
		return Guard.GetState() == EVelomarGuardState::Parked;
	}

	bool FPlatformState::IsEngagedBy(const FVelomarMotionGuard& Caller) const
	{
		return IsOwner(Caller) && Guard.GetState() == EVelomarGuardState::Engaged;
	}

	int32 FPlatformState::GetWorkspaceLimitedCount() const
	{
		return Guard.GetWorkspaceLimitedCount();
	}

	void FPlatformState::CloseSenderWhenHome()
	{
		bCloseSenderWhenHome = true;
		CloseSenderIfHome();
	}

	void FPlatformState::CloseSenderIfHome()
	{
		if (bCloseSenderWhenHome && (!bSent || Guard.GetState() == EVelomarGuardState::Parked))
		{
			bCloseSenderWhenHome = false;
			bComponentsOpenedSender = false;
			UUDPSender::CloseUDPSender();
		}
	}

	void FPlatformState::Tick()
	{
		if (!bSent || Guard.GetState() == EVelomarGuardState::Parked)
		{
			CloseSenderIfHome();
			return;
		}
		if (!bWatchParking)
		{
			const double Silence = Clock() - SentAt;
			if (Silence <= SilenceSeconds)
			{
				return;
			}
			UE_LOG(LogVelomarSixAxis, Warning, TEXT("Motion guard: no motion sent for %.1f s; parking the platform"), Silence);
			bWatchParking = true;
			if (IsMoving(Guard.GetState()))
			{
				Guard.Park();
			}
		}
		StepAndSend();
	}

	void FPlatformState::Finish()
	{
		// Without a sender nothing would reach the platform: quitting is not held up for it.
		if (!bSent || Guard.GetState() == EVelomarGuardState::Parked || !UUDPSender::IsSenderOpen())
		{
			return;
		}
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("Motion guard: the platform is not parked; parking it before the sender closes"));
		bWatchParking = true;
		if (IsMoving(Guard.GetState()))
		{
			Guard.Park();
		}
		// The longest park, counted as the guard counts its steps (a step late enough to count as
		// a gap holds the pose and counts nothing); and twice that in pacing steps at most, so
		// that a clock that stands still cannot hold the close up for ever.
		const double Longest = Guard.LongestParkSeconds();
		double Counted = 0.0;
		for (double Paced = 0.0; Guard.GetState() != EVelomarGuardState::Parked && Counted <= Longest && Paced <= 2.0 * Longest;
			 Paced += FinishStepSeconds)
		{
			FPlatformProcess::Sleep(static_cast<float>(FinishStepSeconds));
			Counted += StepAndSend();
		}
		if (Guard.GetState() != EVelomarGuardState::Parked)
		{
			UE_LOG(LogVelomarSixAxis, Error, TEXT("Motion guard: the platform did not park within %.1f s; the sender closes"), Longest);
		}
	}

	double FPlatformState::StepAndSend()
	{
		FVector Move;
		FVector Rotate;
		const double Counted = StepGuard(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), FVelomarMotionGuard::MaxStepSeconds, Move, Rotate);
		if (UUDPSender::IsSenderOpen())
		{
			UAxisCommand::SetSendData(Move, Rotate);
		}
		return Counted;
	}

	void FPlatformState::PlatformPose(FVector& OutMove, FVector& OutRotate) const
	{
		const FVector PositionLimit = UAxisCommand::GetPositionLimit();
		const FVector RotationLimit = UAxisCommand::GetRotationLimit();
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			OutMove[Axis] = DecodeAxisValue(Counts[Axis], PositionLimit[Axis]);
			OutRotate[Axis] = DecodeAxisValue(Counts[Axis + 3], RotationLimit[Axis]);
		}
	}

	void FPlatformState::SetClock(const FClock InClock)
	{
		Clock = (InClock != nullptr) ? InClock : &FPlatformTime::Seconds;
	}

	FPlatformState& GetPlatform()
	{
		static FPlatformState Platform;
		return Platform;
	}
}
