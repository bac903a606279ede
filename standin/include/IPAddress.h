#pragma once

#include "CoreMinimal.h"

class FInternetAddr
{
public:
	virtual ~FInternetAddr() = default;

	// As the engine's BSD address: "a.b.c.d", "a.b.c.d:port" (that port is set too), or an IPv6
	// text (the address becomes IPv6); bIsValid says whether the text was an address.
	virtual void SetIp(const TCHAR* InAddr, bool& bIsValid) = 0;
	// Host byte order.
	virtual void SetIp(uint32 InAddr) = 0;
	virtual void GetIp(uint32& OutAddr) const = 0;
	// A port outside 0..65535 is a fatal error, as the engine's checked cast makes it.
	virtual void SetPort(int32 InPort) = 0;
	virtual int32 GetPort() const = 0;
	virtual FString ToString(bool bAppendPort) const = 0;
	// FNetworkProtocolTypes::IPv4 or IPv6.
	virtual FName GetProtocolType() const = 0;
};
