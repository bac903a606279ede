/*
 * Remembers the last pose sent together with the limits it was encoded with, and plays it back to
 * neutral through a motion guard. Pose and Text fill the same vectors and deflection flag, which
 * EaseToNeutral starts from. The ease puts the remembered limits in force, steps the guard in real
 * time, then restores the caller's limits. An ease that parks ends in Neutral, while an overdue
 * one keeps the stored pose.
 */
#include "SentMotion.h"

#include "AxisCommand.h"
#include "EngineVectors.h"
#include "GameAxes.h"
#include "MotionRun.h"
#include "Pacing.h"
#include "VelomarMotionGuard.h"
#include "WireDecoder.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace Velomar
{
	namespace
	{
		// The limit in force where it is set, else the common rig's: a fraction of stroke needs a stroke.
		FVector StrokeOf(const FVector& Limit, const FVector3& Fallback)
		{
			// A zero, negative, infinite or NaN limit is replaced axis by axis: (100, 0, NaN)
			// keeps its X and takes Y and Z from the fallback.
			const auto Pick = [](double Value, double Other) { return Value > 0.0 && std::isfinite(Value) ? Value : Other; };
			return FVector(Pick(Limit.X, Fallback.X), Pick(Limit.Y, Fallback.Y), Pick(Limit.Z, Fallback.Z));
		}
	}

	void FSentMotion::Pose(const FVector& InMove, const FVector& InRotate)
	{
		Move = InMove;
		Rotate = InRotate;
		PositionLimit = UAxisCommand::GetPositionLimit();
		RotationLimit = UAxisCommand::GetRotationLimit();
		const std::array<double, 6> Values = Components(FromEngine(Move), FromEngine(Rotate));
		const std::array<double, 6> Limits = Components(FromEngine(PositionLimit), FromEngine(RotationLimit));
		bDeflected = false;
		for (std::size_t Input = 0; Input < Values.size(); ++Input)
		{
			// A NaN and a limit of zero are both sent as neutral.
			bDeflected = bDeflected || (Values[Input] != 0.0 && !std::isnan(Values[Input]) && Limits[Input] > 0.0);
		}
	}

	void FSentMotion::Text(std::string_view Text)
	{
		const auto* const Bytes = reinterpret_cast<const std::uint8_t*>(Text.data());
		const FDecodedDatagram Decoded = DecodeDatagram(std::span<const std::uint8_t>(Bytes, Text.size()));
		if (Decoded.Kind != EDatagramKind::Motion)
		{
			return;
		}
		const FVector Position = StrokeOf(UAxisCommand::GetPositionLimit(), CommonRigLimits.Position);
		const FVector Rotation = StrokeOf(UAxisCommand::GetRotationLimit(), CommonRigLimits.Rotation);
		// The limits used here are stored below and encode the pose again in the ease; a different
		// pair there would shift its starting point.
		const FGamePose Game = ToGamePose(Decoded.Axes, FGameLimits{FromEngine(Position), FromEngine(Rotation)});
		Move = ToEngine(Game.Move);
		Rotate = ToEngine(Game.Rotate);
		PositionLimit = Position;
		RotationLimit = Rotation;
		bDeflected = Decoded.Axes != std::array<int, 6>{};
	}

	void FSentMotion::Neutral()
	{
		*this = FSentMotion();
	}

	std::string FSentMotion::Describe() const
	{
		const std::array<double, 6> Values = Components(FromEngine(Move), FromEngine(Rotate));
		std::string Text;
		for (std::size_t Input = 0; Input < Values.size(); ++Input)
		{
			if (Values[Input] != 0.0 && !std::isnan(Values[Input]))
			{
				Text += fmt::format("{}{} {:g} {}", Text.empty() ? "" : ", ", GameInputs[Input].Name, Values[Input], GameInputs[Input].Unit);
			}
		}
		return Text.empty() ? "neutral" : Text;
	}

	EEaseEnd FSentMotion::EaseToNeutral(const FVelomarGuardParameters& Guard, double AskedSeconds, double RateHz, std::ostream& Err, const FDriveClock& Clock)
	{
		if (!bDeflected)
		{
			return EEaseEnd::Home;
		}
		const std::string From = Describe();
		const FVector KeptPosition = UAxisCommand::GetPositionLimit();
		const FVector KeptRotation = UAxisCommand::GetRotationLimit();
		// The pose must go out under the limits it was recorded with: 40 mm is 0.4 of a 100 mm
		// stroke but 0.8 of a 50 mm one.
		UAxisCommand::SetPositionLimit(PositionLimit);
		UAxisCommand::SetRotationLimit(RotationLimit);
		FVelomarMotionGuard Home;
		Home.Parameters = Guard;
		Home.Parameters.ParkSeconds = AskedSeconds;
		Home.HoldAt(Move, Rotate);
		Home.Park();
		FParkWait Parking(Home);
		const FPacer::FClock::time_point Start = Clock.Now();
		FPacer Pacer(Start, RateHz);
		FRealTimeSteps Steps(Home, RateHz, Start);
		bool bAllSent = true;
		// There is no increment here: Complete picks the next tick from the time after the send,
		// so a stall can pass over deadlines.
		for (std::uint64_t Tick = 1; Parking.IsWaiting();)
		{
			SayWhenStopRepeated(Err, Parking.MostSecondsLeft());
			Clock.SleepUntil(Pacer.Deadline(Tick));
			const FGuardStep Step = Steps.Before(Clock.Now());
			FVector SafeMove;
			FVector SafeRotate;
			Home.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), Step.Seconds, SafeMove, SafeRotate);
			Parking.Stepped(Step);
			// SendMotion stands left of the && so that it runs on each tick; the other way round,
			// one failure would end the sending while the guard went on parking.
			bAllSent = UAxisCommand::SendMotion(SafeMove, SafeRotate) && bAllSent;
			Tick = Pacer.Complete(Tick, Clock.Now());
		}
		// Restored ahead of the returns below, so that an overdue ease gives the limits back too.
		UAxisCommand::SetPositionLimit(KeptPosition);
		UAxisCommand::SetRotationLimit(KeptRotation);
		if (!bAllSent)
		{
			Err << "velomar-drive: the ease to neutral from " << From << " did not all go out (see the messages above): check the platform\n";
		}
		if (Parking.IsOverdue())
		{
			Parking.ReportOverdue(Err, "the ease from " + From + " stopped there: " + std::string(StoppedSending));
			return EEaseEnd::NotParked;
		}
		// The pose is forgotten even if a send failed, so a second call would return Home at once.
		Neutral();
		return bAllSent ? EEaseEnd::Home : EEaseEnd::SendFailed;
	}
}
