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

	FUdpSocketBuilder& AsBlocking();
	FUdpSocketBuilder& AsNonBlocking();
	FUdpSocketBuilder& AsReusable();
	FUdpSocketBuilder& WithBroadcast();
	FUdpSocketBuilder& BoundToAddress(const FIPv4Address& Address);
	FUdpSocketBuilder& BoundToEndpoint(const FIPv4Endpoint& Endpoint);
	FUdpSocketBuilder& BoundToPort(uint16 Port);
	FUdpSocketBuilder& WithMulticastLoopback();
	FUdpSocketBuilder& WithMulticastTtl(uint8 TimeToLive);
	FUdpSocketBuilder& WithSendBufferSize(int32 SizeInBytes);
	FUdpSocketBuilder& WithReceiveBufferSize(int32 SizeInBytes);

	// Null on failure, after logging why.
	FSocket* Build() const;

private:
	FString Description;
	bool bBlocking = false;
	bool bReusable = false;
	bool bBroadcast = false;
	bool bBound = false;
	FIPv4Endpoint BoundEndpoint;
	bool bMulticastLoopback = false;
	uint8 MulticastTtl = 1;
	int32 SendBufferSize = 0;
	int32 ReceiveBufferSize = 0;
};
