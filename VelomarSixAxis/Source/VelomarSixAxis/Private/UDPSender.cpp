#include "UDPSender.h"

#include "Common/UdpSocketBuilder.h"
#include "Containers/StringConv.h"
#include "Engine/Engine.h"
#include "IPAddress.h"
#include "IPConfigFile.h"
#include "Math/UnrealMathUtility.h"
#include "PlatformState.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "VelomarSixAxisLog.h"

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

	// A failure also goes to the log: Shipping builds show no on-screen messages, and a Warning,
	// unlike an Error, does not fail an in-editor automation test that provokes it on purpose.
	void ReportFailure(const FString& Message)
	{
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("%s"), *Message);
		UUDPSender::ScreenMsg(Message);
	}

	void ReportNoSocketSubsystem()
	{
		ReportFailure(TEXT("No socket subsystem: this platform offers no sockets to the UDP sender"));
	}

	bool IsPortInRange(const int64 Port)
	{
		return Port >= 1 && Port <= HighestPort;
	}

	// Whether SetIp may see the text. The engine's SetIp takes "a.b.c.d:port" and sets that port
	// through a check that is fatal (the editor crashes) outside 0..65535, and it takes IPv6 texts
	// that the IPv4 socket from FUdpSocketBuilder can never reach. So a colon is allowed only once,
	// followed by digits that make a port in range; the pin or file port still decides where the
	// datagrams go, since it is set after SetIp.
	bool IsUsableAddressText(const FString& Text)
	{
		int32 Colons = 0;
		int64 SuffixPort = 0;
		int32 SuffixDigits = 0;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Character = Text[Index];
			if (Character == TEXT(':'))
			{
				++Colons;
				SuffixPort = 0;
				SuffixDigits = 0;
			}
			else if (Colons > 0)
			{
				if (Character < TEXT('0') || Character > TEXT('9'))
				{
					return false;
				}
				SuffixPort = FMath::Min<int64>(SuffixPort * 10 + (Character - TEXT('0')), HighestPort + 1);
				++SuffixDigits;
			}
		}
		return Colons == 0 || (Colons == 1 && SuffixDigits > 0 && IsPortInRange(SuffixPort));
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

	// Logged under LogTemp as an Error, as the module always has; no second line of its own.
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
			ReportFailure(TEXT("No remote address: call StartUDPSender before sending"));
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
			VelomarSixAxis::GetPlatform().NoteSent(Data, Count);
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

// ShowOnScreenDebugMessages gates nothing: every message is shown whatever its value, as
// Blueprints written against this class expect. A new sender object starts the module's sender
// afresh, so the socket it held is closed rather than dropped, where it would stay open and
// unreachable until the process ends; a platform left deflected (Live Coding and hot reload
// construct class default objects anew) goes home first, as on a close.
UUDPSender::UUDPSender()
	: ShowOnScreenDebugMessages(true)
{
	VelomarSixAxis::GetPlatform().Finish();
	ReleaseSenderSocket();
}

// IPConfig and RemoteIP by value: the Blueprint signature, which the reflected thunk calls with copies.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
bool UUDPSender::StartUDPSender(const FString& YourChosenSocketName, FString IPConfig, FString RemoteIP, int32 RemotePort)
{
	return StartUDPSenderTo(YourChosenSocketName, ResolveDestination(IPConfig, RemoteIP, RemotePort));
}

FUDPSenderDestination UUDPSender::ResolveDestination(const FString& IPConfig, const FString& RemoteIP, const int32 RemotePort)
{
	const VelomarSixAxis::FIPConfigValues FileValues = VelomarSixAxis::ReadIPConfig(IPConfig);
	FUDPSenderDestination Destination;
	Destination.FileRemoteIP = FileValues.RemoteIP;
	Destination.FileRemotePort = FileValues.RemotePort;
	Destination.RemoteIP = FileValues.RemoteIP.IsEmpty() ? RemoteIP : FileValues.RemoteIP;
	Destination.RemotePort = (FileValues.RemotePort != 0) ? FileValues.RemotePort : RemotePort;
	ISocketSubsystem* const Subsystem = GetSocketSubsystem();
	if (Subsystem == nullptr)
	{
		return Destination;
	}
	Destination.Address = Subsystem->CreateInternetAddr();
	if (IsUsableAddressText(Destination.RemoteIP))
	{
		Destination.Address->SetIp(*Destination.RemoteIP, Destination.bIsValidIP);
	}
	// Only a port in range is set: the engine's SetPort treats any other as a fatal error.
	if (IsPortInRange(Destination.RemotePort))
	{
		Destination.Address->SetPort(static_cast<int32>(Destination.RemotePort));
	}
	return Destination;
}

bool UUDPSender::StartUDPSenderTo(const FString& YourChosenSocketName, const FUDPSenderDestination& Destination)
{
	// The wording names "Game.ini: [MyUDP]" whatever the file is called: users search for this text.
	ScreenMsg(TEXT("RemoteAddress From Game.ini: [MyUDP] RemoteIP=") + Destination.FileRemoteIP + TEXT(", RemotePort="),
		static_cast<float>(Destination.FileRemotePort));
	if (!Destination.Address.IsValid())
	{
		ReportNoSocketSubsystem();
		return false;
	}
	// Replaced also when the start is then rejected: an open sender keeps its socket but sends to
	// this new address object, as games written against this sender have always seen.
	RemoteAddress = Destination.Address;
	if (!Destination.bIsValidIP)
	{
		ReportFailure(TEXT("IP address was not valid!") + Destination.RemoteIP);
		return false;
	}
	if (!IsPortInRange(Destination.RemotePort))
	{
		ReportFailure(FString::Printf(
			TEXT("Port was not valid!%lld (the remote port must lie between 1 and %d)"), Destination.RemotePort, HighestPort));
		return false;
	}

	FSocket* const NewSocket = FUdpSocketBuilder(YourChosenSocketName).AsReusable().WithBroadcast().Build();
	// The earlier socket would otherwise stay open, unreachable, until the process ends.
	ReleaseSenderSocket();
	SenderSocket = NewSocket;
	if (SenderSocket == nullptr)
	{
		ReportFailure(TEXT("UDP Sender socket could not be created! The log says why; then call StartUDPSender again"));
		return false;
	}

	// The receive request is the size granted for sending, not the constant: what the OS kept.
	int32 BufferSize = RequestedBufferSize;
	SenderSocket->SetSendBufferSize(RequestedBufferSize, BufferSize);
	SenderSocket->SetReceiveBufferSize(BufferSize, BufferSize);

	// Whoever starts the sender now holds it: no close left pending by the platform components takes it.
	VelomarSixAxis::GetPlatform().NoteSenderStarted();
	ScreenMsg(TEXT("UDP Sender Initialized Successfully!!!"));
	return true;
}

void UUDPSender::CloseUDPSender()
{
	// A platform left deflected by a game that stopped stepping its guard goes home first.
	VelomarSixAxis::GetPlatform().Finish();
	ReleaseSenderSocket();
}

bool UUDPSender::IsSenderOpen()
{
	return SenderSocket != nullptr;
}

bool UUDPSender::IsSenderOpenTo(const FUDPSenderDestination& Destination)
{
	return SenderSocket != nullptr && RemoteAddress.IsValid() && Destination.Address.IsValid() && Destination.bIsValidIP
		&& RemoteAddress->ToString(true) == Destination.Address->ToString(true);
}

bool UUDPSender::ZarnUDPSender_SendByte(const uint8* const Data, int32 Count)
{
	if (SenderSocket == nullptr)
	{
		ReportFailure(NoSenderSocketMessage);
		return false;
	}
	return SendDatagram(Data, Count);
}

// ToSend by value: the Blueprint signature; the caller's text is never touched.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
bool UUDPSender::ZarnUDPSender_SendStr(FString ToSend)
{
	if (SenderSocket == nullptr)
	{
		ReportFailure(NoSenderSocketMessage);
		return false;
	}
	const auto Narrow = StringCast<ANSICHAR>(*ToSend);
	if (!SendDatagram(reinterpret_cast<const uint8*>(Narrow.Get()), Narrow.Length()))
	{
		return false;
	}
	// "Succcess" as users have always read it; scripts and log filters match on it.
	ScreenMsg(TEXT("UDP Send Succcess! INFO Sent = "), ToSend);
	return true;
}

// Every form formats through "%s", so each text is shown up to its first NUL character.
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
