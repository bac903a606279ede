#pragma once

#include "CoreMinimal.h"

class FInternetAddr
{
public:
	virtual ~FInternetAddr() = default;

	// Dotted decimal "A.B.C.D"; bIsValid says whether the text was one.
	virtual void SetIp(const TCHAR* InAddr, bool& bIsValid) = 0;
	// Host byte order.
	virtual void SetIp(uint32 InAddr) = 0;
	virtual void GetIp(uint32& OutAddr) const = 0;
	virtual void SetPort(int32 InPort) = 0;
	virtual int32 GetPort() const = 0;
	virtual FString ToString(bool bAppendPort) const = 0;
};
