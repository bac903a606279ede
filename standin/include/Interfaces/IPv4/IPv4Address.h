#pragma once

#include "CoreMinimal.h"

struct FIPv4Address
{
	uint32 Value = 0; // host byte order

	constexpr FIPv4Address() = default;
	constexpr FIPv4Address(uint8 A, uint8 B, uint8 C, uint8 D)
		: Value((uint32(A) << 24) | (uint32(B) << 16) | (uint32(C) << 8) | uint32(D))
	{
	}

	static bool Parse(const FString& AddressString, FIPv4Address& OutAddress);
	FString ToString() const;
	bool operator==(const FIPv4Address& Other) const { return Value == Other.Value; }

	static const FIPv4Address Any;
	static const FIPv4Address InternalLoopback;
};

// Defined outside the struct because its type is still incomplete inside its own body.
inline constexpr FIPv4Address FIPv4Address::Any{0, 0, 0, 0};
inline constexpr FIPv4Address FIPv4Address::InternalLoopback{127, 0, 0, 1};
