#include "UDPSender.h"

#include "Common/UdpSocketBuilder.h"
#include "Containers/StringConv.h"
#include "Engine/Engine.h"
#include "IPAddress.h"
#include "IPConfigFile.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

namespace
{
	FSocket* SenderSocket = nullptr;
	TSharedPtr<FInternetAddr, ESPMode::ThreadSafe> RemoteAddress;

	constexpr int32 RequestedBufferSize = 2 * 1024 * 1024;
	constexpr int32 HighestPort = 65535;

	const TCHAR* const NoSenderSocketMessage = TEXT("No sender socket");
	const TCHAR* const ZeroBytesMessage = TEXT("Socket is valid but the receiver received 0 bytes, make sure it is listening properly!");

	ISocketSubsystem* GetSocketSubsystem()
	{
#if PLATFORM_WINDOWS
		return ISocketSubsystem::Get(FName(TEXT("WINDOWS")));
#else
		return ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
#endif
	}

	void ReportNoSocketSubsystem()
	{
		UUDPSender::ScreenMsg(TEXT("No socket subsystem: this platform offers no sockets to the UDP sender"));
	}

	// Closes and releases the sender's socket, if there is one, and leaves the sender Idle.
	// Without a subsystem the socket cannot be released, so it stays open and in use.
	void ReleaseSenderSocket()
	{
		if (SenderSocket == nullptr)
		{
			return;
		}
		ISocketSubsystem* const Subsystem = GetSocketSubsystem();
		if (Subsystem == nullptr)
		{
			ReportNoSocketSubsystem();
			return;
		}
		SenderSocket->Close();
		Subsystem->DestroySocket(SenderSocket);
		SenderSocket = nullptr;
	}

	void ReportZeroBytes()
	{
		UE_LOG(LogTemp, Error, TEXT("%s"), ZeroBytesMessage);
		UUDPSender::ScreenMsg(ZeroBytesMessage);
	}

	// One datagram through SenderSocket, which the caller has checked, to RemoteAddress.
	bool SendDatagram(const uint8* const Data, const int32 Count)
	{
		if (!RemoteAddress.IsValid())
		{
			UUDPSender::ScreenMsg(TEXT("No remote address: call StartUDPSender before sending"));
			return false;
		}
		int32 BytesSent = 0;
		// An empty payload is no command: nothing leaves, and it is reported like a send of 0 bytes.
		if (Data != nullptr && Count > 0)
		{
			SenderSocket->SendTo(Data, Count, BytesSent, *RemoteAddress);
		}
		if (BytesSent > 0)
		{
			return true;
		}
		ReportZeroBytes();
		return false;
	}

	void ShowOnScreen(const FString& Line)
	{
		if (GEngine != nullptr)
		{
			GEngine->AddOnScreenDebugMessage(-1, 10.0f, FColor::Red, Line, true, FVector2D::UnitVector);
		}
	}
}

UUDPSender::UUDPSender()
	: ShowOnScreenDebugMessages(true)
{
	ReleaseSenderSocket();
}

bool UUDPSender::StartUDPSender(const FString& YourChosenSocketName, FString IPConfig, FString RemoteIP, int32 RemotePort)
{
	const VelomarSixAxis::FIPConfigValues FileValues = VelomarSixAxis::ReadIPConfig(IPConfig);
	ScreenMsg(TEXT("RemoteAddress From Game.ini: [MyUDP] RemoteIP=") + FileValues.RemoteIP + TEXT(", RemotePort="),
		static_cast<float>(FileValues.RemotePort));

	if (!FileValues.RemoteIP.IsEmpty())
	{
		RemoteIP = FileValues.RemoteIP;
	}
	const int32 Port = (FileValues.RemotePort != 0) ? FileValues.RemotePort : RemotePort;
	const bool bPortInRange = Port >= 1 && Port <= HighestPort;

	ISocketSubsystem* const Subsystem = GetSocketSubsystem();
	if (Subsystem == nullptr)
	{
		ReportNoSocketSubsystem();
		return false;
	}
	RemoteAddress = Subsystem->CreateInternetAddr();
	bool bIsValid = false;
	RemoteAddress->SetIp(*RemoteIP, bIsValid);
	// Only a port in range is set, so that no other port is ever reached by wrapping.
	if (bPortInRange)
	{
		RemoteAddress->SetPort(Port);
	}
	if (!bIsValid)
	{
		ScreenMsg(TEXT("IP address was not valid!") + RemoteIP);
		return false;
	}
	if (!bPortInRange)
	{
		ScreenMsg(FString::Printf(TEXT("Port was not valid!%d (the remote port must lie between 1 and %d)"), Port, HighestPort));
		return false;
	}

	FSocket* const NewSocket = FUdpSocketBuilder(YourChosenSocketName).AsReusable().WithBroadcast().Build();
	// The earlier socket would otherwise stay open, unreachable, until the process ends.
	ReleaseSenderSocket();
	SenderSocket = NewSocket;
	if (SenderSocket == nullptr)
	{
		ScreenMsg(TEXT("UDP Sender socket could not be created! The log says why; then call StartUDPSender again"));
		return false;
	}

	int32 BufferSize = RequestedBufferSize;
	SenderSocket->SetSendBufferSize(RequestedBufferSize, BufferSize);
	SenderSocket->SetReceiveBufferSize(BufferSize, BufferSize);

	ScreenMsg(TEXT("UDP Sender Initialized Successfully!!!"));
	return true;
}

void UUDPSender::CloseUDPSender()
{
	ReleaseSenderSocket();
}

bool UUDPSender::ZarnUDPSender_SendByte(const uint8* const Data, int32 Count)
{
	if (SenderSocket == nullptr)
	{
		ScreenMsg(NoSenderSocketMessage);
		return false;
	}
	return SendDatagram(Data, Count);
}

bool UUDPSender::ZarnUDPSender_SendStr(FString ToSend)
{
	if (SenderSocket == nullptr)
	{
		ScreenMsg(NoSenderSocketMessage);
		return false;
	}
	const auto Narrow = StringCast<ANSICHAR>(*ToSend);
	if (!SendDatagram(reinterpret_cast<const uint8*>(Narrow.Get()), Narrow.Length()))
	{
		return false;
	}
	ScreenMsg(TEXT("UDP Send Succcess! INFO Sent = "), ToSend);
	return true;
}

void UUDPSender::ScreenMsg(const FString& Msg)
{
	ShowOnScreen(FString::Printf(TEXT("%s"), *Msg));
}

void UUDPSender::ScreenMsg(const FString& Msg, const float Value)
{
	ShowOnScreen(FString::Printf(TEXT("%s %f"), *Msg, Value));
}

void UUDPSender::ScreenMsg(const FString& Msg, const FString& Msg2)
{
	ShowOnScreen(FString::Printf(TEXT("%s %s"), *Msg, *Msg2));
}
