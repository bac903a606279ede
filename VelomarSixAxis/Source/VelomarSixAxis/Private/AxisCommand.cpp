#include "AxisCommand.h"

#include "PlatformCommand.h"
#include "Math/UnrealMathUtility.h"
#include "UDPSender.h"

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
}

void UAxisCommand::SetPositionLimit(FVector max)
{
	positionLimit = Magnitudes(max);
}

void UAxisCommand::SetRotationLimit(FVector max)
{
	rotationLimit = Magnitudes(max);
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
	const VelomarSixAxis::FMotionCommand Command = VelomarSixAxis::BuildMotionCommand(move, rotate, positionLimit, rotationLimit);
	// The sender reports a failed send itself; the command is not kept.
	UUDPSender::ZarnUDPSender_SendByte(Command.Bytes, VelomarSixAxis::MotionCommandLength);
}

void UAxisCommand::SetStopData(bool isStop)
{
	const VelomarSixAxis::FStopCommand Command = VelomarSixAxis::StopCommand(isStop);
	UUDPSender::ZarnUDPSender_SendByte(Command.Data, Command.Count);
}
