#pragma once

#include "CoreMinimal.h"
#include "IPAddress.h"
#include "SocketTypes.h"

class FSocket;

DECLARE_LOG_CATEGORY_EXTERN(LogSockets, Log, All);

// The stand-in's platform subsystem: POSIX sockets.
#define PLATFORM_SOCKETSUBSYSTEM FName(TEXT("POSIX"))

inline const FName NAME_DGram(TEXT("DGram"));

namespace FNetworkProtocolTypes
{
	inline const FName IPv4(TEXT("IPv4"));
	inline const FName IPv6(TEXT("IPv6"));
}

class ISocketSubsystem
{
public:
	virtual ~ISocketSubsystem() = default;

	// May return null: no subsystem of that name. NAME_None names the platform's own.
	static ISocketSubsystem* Get(const FName& SubsystemName = NAME_None);

	virtual FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolName) = 0;
	virtual void DestroySocket(FSocket* Socket) = 0;
	virtual TSharedRef<FInternetAddr> CreateInternetAddr() = 0;
};
