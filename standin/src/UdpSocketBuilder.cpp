#include "Common/UdpSocketBuilder.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

FUdpSocketBuilder& FUdpSocketBuilder::AsBlocking()
{
	bBlocking = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::AsNonBlocking()
{
	bBlocking = false;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::AsReusable()
{
	bReusable = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithBroadcast()
{
	bBroadcast = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToAddress(const FIPv4Address& Address)
{
	bBound = true;
	BoundEndpoint.Address = Address;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToEndpoint(const FIPv4Endpoint& Endpoint)
{
	bBound = true;
	BoundEndpoint = Endpoint;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToPort(uint16 Port)
{
	bBound = true;
	BoundEndpoint.Port = Port;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithMulticastLoopback()
{
	bMulticastLoopback = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithMulticastTtl(uint8 TimeToLive)
{
	MulticastTtl = TimeToLive;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithSendBufferSize(int32 SizeInBytes)
{
	SendBufferSize = SizeInBytes;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithReceiveBufferSize(int32 SizeInBytes)
{
	ReceiveBufferSize = SizeInBytes;
	return *this;
}

FSocket* FUdpSocketBuilder::Build() const
{
	ISocketSubsystem* const Subsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (Subsystem == nullptr)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: no socket subsystem for socket %s"), *Description);
		return nullptr;
	}
	FSocket* const Socket = Subsystem->CreateSocket(NAME_DGram, Description, FNetworkProtocolTypes::IPv4);
	if (Socket == nullptr)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: failed to create socket %s"), *Description);
		return nullptr;
	}
	const bool bConfigured = Socket->SetReuseAddr(bReusable) && Socket->SetRecvErr() && Socket->SetNonBlocking(!bBlocking)
		&& Socket->SetBroadcast(bBroadcast) && (!bBound || Socket->Bind(*BoundEndpoint.ToInternetAddr()))
		&& Socket->SetMulticastLoopback(bMulticastLoopback) && Socket->SetMulticastTtl(MulticastTtl);
	if (!bConfigured)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: failed to configure socket %s (bound to %s:%d)"), *Description,
			*BoundEndpoint.Address.ToString(), BoundEndpoint.Port);
		Subsystem->DestroySocket(Socket);
		return nullptr;
	}
	int32 Granted = 0;
	if (SendBufferSize > 0)
	{
		Socket->SetSendBufferSize(SendBufferSize, Granted);
	}
	if (ReceiveBufferSize > 0)
	{
		Socket->SetReceiveBufferSize(ReceiveBufferSize, Granted);
	}
	return Socket;
}
