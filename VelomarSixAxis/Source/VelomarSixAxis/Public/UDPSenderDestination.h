#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class FInternetAddr;

// Where a start of the UDP sender sends: what the IP configuration file said, and the address and
// port it takes from the file and the pins together.
struct FUDPSenderDestination
{
	// As the file gave them: empty and 0 where it says nothing.
	FString FileRemoteIP;
	int64 FileRemotePort = 0;
	// The file's where it names them, else the pins'.
	FString RemoteIP;
	int64 RemotePort = 0;
	// Null without a socket subsystem. The address is set only when bIsValidIP, and the port
	// only when it is in range.
	TSharedPtr<FInternetAddr, ESPMode::ThreadSafe> Address;
	bool bIsValidIP = false;
};
