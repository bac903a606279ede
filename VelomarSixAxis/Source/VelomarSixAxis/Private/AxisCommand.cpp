#include "AxisCommand.h"

#include "PlatformCommand.h"
#include "PlatformState.h"
#include "Math/UnrealMathUtility.h"
#include "UDPSender.h"
#include "VelomarSixAxisLog.h"

// Zero from constants, not copied from FVector::ZeroVector: that is Core's static object, and
// in a monolithic build nothing orders its construction before this one.
FVector UAxisCommand::positionLimit(0.0, 0.0, 0.0);
FVector UAxisCommand::rotationLimit(0.0, 0.0, 0.0);

namespace
{
	FVector Magnitudes(const FVector& Vector)
	{
		return FVector(FMath::Abs(Vector.X), FMath::Abs(Vector.Y), FMath::Abs(Vector.Z));
	}

	// A limit that is no number would send neutral at once, and full stroke when a good one
	// came back: the limit in force stays. So does one with a zero component for an axis the
	// platform stands deflected on, which would send that axis to neutral in one datagram.
	void SetLimit(FVector& Limit, const FVector& Asked, const TCHAR* const Node, const int32 FirstAxis)
	{
		if (!FMath::IsFinite(Asked.X) || !FMath::IsFinite(Asked.Y) || !FMath::IsFinite(Asked.Z))
		{
			UE_LOG(LogVelomarSixAxis, Warning,
				TEXT("%s: (%f, %f, %f) has a component that is not a finite number; the limit stays (%f, %f, %f)"), Node, Asked.X, Asked.Y,
				Asked.Z, Limit.X, Limit.Y, Limit.Z);
			return;
		}
		static const TCHAR* const Names[] = {TEXT("X"), TEXT("Y"), TEXT("Z")};
		for (int32 Component = 0; Component < 3; ++Component)
		{
			const int32 Sent = VelomarSixAxis::GetPlatform().GetSentCount(FirstAxis + Component);
			if (Asked[Component] == 0.0 && Sent != 0)
			{
				UE_LOG(LogVelomarSixAxis, Warning,
					TEXT("%s: (%f, %f, %f) would send %s from %d of 1024 to neutral at once; park the platform first. The limit stays "
						 "(%f, %f, %f)"),
					Node, Asked.X, Asked.Y, Asked.Z, Names[Component], Sent, Limit.X, Limit.Y, Limit.Z);
				return;
			}
		}
		Limit = Magnitudes(Asked);
	}
}

void UAxisCommand::SetPositionLimit(FVector max)
{
	SetLimit(positionLimit, max, TEXT("SetPositionLimit"), 0);
}

void UAxisCommand::SetRotationLimit(FVector max)
{
	SetLimit(rotationLimit, max, TEXT("SetRotationLimit"), 3);
}

FVector UAxisCommand::GetPositionLimit()
{
	return positionLimit;
}

FVector UAxisCommand::GetRotationLimit()
{
	return rotationLimit;
}

void UAxisCommand::SetSendData(FVector move, FVector rotate)
{
	SendMotion(move, rotate);
}

bool UAxisCommand::SendMotion(const FVector& Move, const FVector& Rotate)
{
	const VelomarSixAxis::FMotionCommand Command = VelomarSixAxis::BuildMotionCommand(Move, Rotate, positionLimit, rotationLimit);
	// The sender reports a failed send itself; the command is not kept.
	return UUDPSender::ZarnUDPSender_SendByte(Command.Bytes, VelomarSixAxis::MotionCommandLength);
}

void UAxisCommand::SetStopData(bool isStop)
{
	const VelomarSixAxis::FStopCommand Command = VelomarSixAxis::StopCommand(isStop);
	UUDPSender::ZarnUDPSender_SendByte(Command.Data, Command.Count);
}
