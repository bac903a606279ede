/*
 * Holds a colour as four 8-bit channels. Default construction gives alpha 0, whereas giving only
 * red, green and blue makes alpha 255.
 */
#pragma once

#include "HAL/Platform.h"

struct FColor
{
	uint8 R = 0;
	uint8 G = 0;
	uint8 B = 0;
	uint8 A = 0;

	constexpr FColor() = default;
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255)
		: R(InR)
		, G(InG)
		, B(InB)
		, A(InA)
	{
	}

	bool operator==(const FColor& Other) const { return R == Other.R && G == Other.G && B == Other.B && A == Other.A; }

	static const FColor Red;
};

inline constexpr FColor FColor::Red{255, 0, 0, 255};
