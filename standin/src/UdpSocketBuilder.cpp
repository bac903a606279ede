/*
 * Collects options through chained calls, then makes and configures a UDP socket from them in
 * Build. Each failure in Build is logged and gives null; on success the caller gets the socket.
 */
#include "Common/UdpSocketBuilder.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

FUdpSocketBuilder& FUdpSocketBuilder::AsNonBlocking()
{
	// Nothing to record: Build makes every socket non-blocking.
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

FUdpSocketBuilder& FUdpSocketBuilder::BoundToEndpoint(const FIPv4Endpoint& Endpoint)
{
	bBound = true;
	BoundEndpoint = Endpoint;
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
	// The chain stops at the first failure. Address reuse has to be set before Bind, because it
	// affects whether the bind succeeds.
	const bool bConfigured = Socket->SetReuseAddr(bReusable) && Socket->SetRecvErr() && Socket->SetNonBlocking(true)
		&& Socket->SetBroadcast(bBroadcast) && (!bBound || Socket->Bind(*BoundEndpoint.ToInternetAddr()))
		&& Socket->SetMulticastLoopback(bMulticastLoopback) && Socket->SetMulticastTtl(MulticastTtl);
	if (!bConfigured)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: failed to configure socket %s (bound to %s:%d)"), *Description,
			*BoundEndpoint.Address.ToString(), BoundEndpoint.Port);
		// The caller gets null and could not release the half-configured socket, so it is
		// destroyed here.
		Subsystem->DestroySocket(Socket);
		return nullptr;
	}
	return Socket;
}
