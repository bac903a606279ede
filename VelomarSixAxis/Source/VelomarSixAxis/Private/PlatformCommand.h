#pragma once

#include "CoreMinimal.h"

// The two commands that the platform's controller understands, and how they are written.
namespace VelomarSixAxis
{
	// x, y, z, u, v, w: six fields of a letter, a sign ('-' or '0') and four digits.
	constexpr int32 MotionCommandLength = 36;
	constexpr int32 FullScale = 1024;
	// The sign character and four digits that follow the axis letter.
	constexpr int32 AxisFieldValueLength = 5;

	// A command as the ASCII bytes that go on the wire, written in place: sending one needs no
	// text object, no conversion and no allocation.
	struct FMotionCommand
	{
		uint8 Bytes[MotionCommandLength];
	};

	struct FStopCommand
	{
		const uint8* Data;
		int32 Count;
	};

	// Writes the sign character and four digits of one axis field to Out[0..4]; Value lies in -1024..1024.
	void FormatAxisField(int32 Value, uint8* Out);

	// Value clamped to +-Limit and scaled to 1024ths of Limit, truncated toward zero.
	// A NaN value, or a limit that is zero, denormal or not finite, gives 0: the axis stays neutral.
	int32 EncodeAxisValue(double Value, double Limit);

	// A value that EncodeAxisValue takes to Count at Limit: half a count out from the count's
	// edge, so that rounding cannot take it to the next one in.
	double DecodeAxisValue(int32 Count, double Limit);

	// The 36-character motion command; X and Y are exchanged on the way (x from Y, y from X).
	FMotionCommand BuildMotionCommand(
		const FVector& Move, const FVector& Rotate, const FVector& PositionLimit, const FVector& RotationLimit);

	// The six fields of a well-formed motion command, in 1024ths of each limit, in the game's
	// order (move X, Y, Z, rotate X, Y, Z): what the controller takes from it. False for any
	// other datagram, which moves nothing.
	bool ReadMotionCommand(const uint8* Data, int32 Count, int32 (&OutCounts)[6]);

	// "stop" while the brake light is on, "run" while it is off, without terminator.
	FStopCommand StopCommand(bool bIsStop);
}
