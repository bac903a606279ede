#include "AxisCommand.h"

#include "PlatformCommand.h"
#include "UDPSender.h"

#include <cmath>

FVector UAxisCommand::positionLimit = FVector::ZeroVector;
FVector UAxisCommand::rotationLimit = FVector::ZeroVector;

namespace
{
	FVector Magnitudes(const FVector& Vector)
	{
		return FVector(std::fabs(Vector.X), std::fabs(Vector.Y), std::fabs(Vector.Z));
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

void UAxisCommand::SetSendData(FVector move, FVector rotate)
{
	SendCommand(VelomarSixAxis::BuildMotionCommand(move, rotate, positionLimit, rotationLimit));
}

void UAxisCommand::SetStopData(bool isStop)
{
	SendCommand(VelomarSixAxis::StopCommand(isStop));
}
