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

	void SendCommand(const FString& Command)
	{
		// The sender reports a failed send itself; the command is not kept.
		const TArray<uint8> Bytes = VelomarSixAxis::ToUtf8Bytes(Command);
		UUDPSender::ZarnUDPSender_SendByte(Bytes.GetData(), Bytes.Num());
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
	SendCommand(VelomarSixAxis::BuildMotionCommand(move, rotate, positionLimit, rotationLimit));
}

void UAxisCommand::SetStopData(bool isStop)
{
	SendCommand(VelomarSixAxis::StopCommand(isStop));
}
