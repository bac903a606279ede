/*
 * Defines the abstract socket that a platform implements. The base keeps the type, description and
 * protocol given at construction, while everything that acts on the network is pure virtual. Calls
 * report success as a bool and hand byte counts, the sender's address and buffer sizes back
 * through reference parameters.
 */
#pragma once

#include "CoreMinimal.h"
#include "IPAddress.h"
#include "Misc/Timespan.h"
#include "SocketTypes.h"

class FSocket
{
public:
	FSocket(ESocketType InSocketType, const FString& InSocketDescription, const FName& InSocketProtocol)
		: SocketType(InSocketType)
		, SocketDescription(InSocketDescription)
		, SocketProtocol(InSocketProtocol)
	{
	}
	// Virtual, so that deleting through an FSocket pointer runs the derived destructor as well.
	virtual ~FSocket() = default;
	FSocket(const FSocket&) = delete;
	FSocket& operator=(const FSocket&) = delete;

	virtual bool Close() = 0;
	virtual bool Bind(const FInternetAddr& Addr) = 0;
	virtual bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination) = 0;
	virtual bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source,
		ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) = 0;
	virtual bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime) = 0;
	virtual bool SetNonBlocking(bool bIsNonBlocking = true) = 0;
	virtual bool SetBroadcast(bool bAllowBroadcast = true) = 0;
	virtual bool SetReuseAddr(bool bAllowReuse = true) = 0;
	virtual bool SetRecvErr(bool bUseErrorQueue = true) = 0;
	virtual bool SetMulticastLoopback(bool bLoopback) = 0;
	virtual bool SetMulticastTtl(uint8 TimeToLive) = 0;
	// NewSize receives the size actually set.
	virtual bool SetSendBufferSize(int32 Size, int32& NewSize) = 0;
	virtual bool SetReceiveBufferSize(int32 Size, int32& NewSize) = 0;
	virtual int32 GetPortNo() = 0;

	ESocketType GetSocketType() const { return SocketType; }
	FString GetDescription() const { return SocketDescription; }
	FName GetProtocol() const { return SocketProtocol; }

private:
	// Set by the constructor; the class offers no way to change them afterwards.
	ESocketType SocketType;
	FString SocketDescription;
	FName SocketProtocol;
};
