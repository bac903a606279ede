/*
 * Converts IPv4 addresses from and to dotted text, and endpoints to the socket layer's address
 * objects.
 */
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "SocketSubsystem.h"
#include "StandIn/SocketSubsystemOverride.h"

bool FIPv4Address::Parse(const FString& AddressString, FIPv4Address& OutAddress)
{
	// Strict dotted decimal: four parts of 1 to 3 digits, each at most 255, nothing else.
	uint32 Parts[4] = {};
	int32 PartCount = 0;
	int32 Digits = 0;
	for (int32 Index = 0; Index <= AddressString.Len(); ++Index)
	{
		const TCHAR Character = Index < AddressString.Len() ? AddressString[Index] : TEXT('.');
		if (Character >= TEXT('0') && Character <= TEXT('9') && Digits < 3 && PartCount < 4)
		{
			Parts[PartCount] = Parts[PartCount] * 10 + uint32(Character - TEXT('0'));
			++Digits;
		}
		else if (Character == TEXT('.') && Digits > 0 && Parts[PartCount] <= 255 && PartCount < 4)
		{
			++PartCount;
			Digits = 0;
		}
		else
		{
			return false;
		}
	}
	if (PartCount != 4)
	{
		return false;
	}
	// Written only on success, so a failed parse leaves the caller's address as it was.
	OutAddress = FIPv4Address(uint8(Parts[0]), uint8(Parts[1]), uint8(Parts[2]), uint8(Parts[3]));
	return true;
}

FString FIPv4Address::ToString() const
{
	return FString::Printf(TEXT("%u.%u.%u.%u"), (Value >> 24) & 0xFF, (Value >> 16) & 0xFF, (Value >> 8) & 0xFF, Value & 0xFF);
}

TSharedRef<FInternetAddr> FIPv4Endpoint::ToInternetAddr() const
{
	// Asks the POSIX subsystem directly, so an override of ISocketSubsystem::Get has no effect
	// here.
	TSharedRef<FInternetAddr> Addr = StandIn::PlatformSocketSubsystem().CreateInternetAddr();
	Addr->SetIp(Address.Value);
	Addr->SetPort(Port);
	return Addr;
}
