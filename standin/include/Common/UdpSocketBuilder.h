#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"

class FSocket;

class FUdpSocketBuilder
{
public:
	explicit FUdpSocketBuilder(const FString& InDescription)
		: Description(InDescription)
	{
	}

	// Non-blocking is the default; this only says so.
	FUdpSocketBuilder& AsNonBlocking();
	FUdpSocketBuilder& AsReusable();
	FUdpSocketBuilder& WithBroadcast();
	FUdpSocketBuilder& BoundToEndpoint(const FIPv4Endpoint& Endpoint);

	// Null on failure, after logging why.
	FSocket* Build() const;

private:
	FString Description;
	bool bReusable = false;
	bool bBroadcast = false;
	bool bBound = false;
	FIPv4Endpoint BoundEndpoint;
	// The engine builder's defaults, which nothing here changes.
	bool bMulticastLoopback = false;
	uint8 MulticastTtl = 1;
};
