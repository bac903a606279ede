/*
 * Pairs an IPv4 address with a port and offers both as a generic FInternetAddr.
 */
#pragma once

#include "IPAddress.h"
#include "Interfaces/IPv4/IPv4Address.h"

struct FIPv4Endpoint
{
	FIPv4Address Address;
	uint16 Port = 0;

	FIPv4Endpoint() = default;
	FIPv4Endpoint(const FIPv4Address& InAddress, uint16 InPort)
		: Address(InAddress)
		, Port(InPort)
	{
	}

	TSharedRef<FInternetAddr> ToInternetAddr() const;
};
