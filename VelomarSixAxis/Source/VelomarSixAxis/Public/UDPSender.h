#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UDPSenderDestination.h"
#include "UDPSender.generated.h"

// The module's single UDP sender. Call these from the game thread only: the socket and the
// remote address are module-wide state without locks. (Notes stand here, not above a function,
// where the header tool would turn them into the node's tooltip. The empty documentation comment
// below is the class's reflected comment, and leaves the class without a tooltip, as it always was.)

/**
 *
 */
UCLASS()
class VELOMARSIXAXIS_API UUDPSender : public UObject
{
	GENERATED_BODY()

public:
	UUDPSender();

	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "UDP")
	bool ShowOnScreenDebugMessages;

	// Native only: the pins' defaults below, for a caller that starts the sender without them (the
	// header tool takes a pin's default as written, so it is written out there; a test holds the two alike).
	static constexpr const TCHAR* DefaultRemoteIP = TEXT("192.168.1.101");
	static constexpr int32 DefaultRemotePort = 11000;

	UFUNCTION(BlueprintCallable, Category = "UDP")
	static bool StartUDPSender(
		const FString& YourChosenSocketName, FString IPConfig, FString RemoteIP = TEXT("192.168.1.101"), int32 RemotePort = 11000);

	UFUNCTION(BlueprintCallable, Category = "UDP")
	static void CloseUDPSender();

	UFUNCTION(BlueprintCallable, Category = "UDP")
	static bool ZarnUDPSender_SendStr(FString ToSend);

	// Native only: where a StartUDPSender with these pins would send, the IP configuration file
	// read once, as the start reads it: a caller may check the destination before starting.
	static FUDPSenderDestination ResolveDestination(const FString& IPConfig, const FString& RemoteIP, int32 RemotePort);

	// Native only: the start itself, towards a destination ResolveDestination gave.
	static bool StartUDPSenderTo(const FString& YourChosenSocketName, const FUDPSenderDestination& Destination);

	// Native only: sends Count bytes unchanged as one datagram; true when the socket reports bytes sent.
	static bool ZarnUDPSender_SendByte(const uint8* const Data, int32 Count);

	// Native only: whether a start has opened the sender and nothing has closed it since.
	static bool IsSenderOpen();
	// Native only: whether the sender is open and sends where Destination says.
	static bool IsSenderOpenTo(const FUDPSenderDestination& Destination);

	// Native only: every on-screen message of the module goes through these.
	static void ScreenMsg(const FString& Msg);
	static void ScreenMsg(const FString& Msg, const float Value);
	static void ScreenMsg(const FString& Msg, const FString& Msg2);
};
