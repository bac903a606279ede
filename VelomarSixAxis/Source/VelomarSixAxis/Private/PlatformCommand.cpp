#include "PlatformCommand.h"

#include <cmath>

namespace VelomarSixAxis
{
	FString FormatAxisField(const int32 Value)
	{
		// The same text as "%04d" of the magnitude behind the sign, written digit by digit:
		// formatting is most of the encoder's cost, and the magnitude never exceeds 1024.
		const int32 Magnitude = (Value < 0) ? -Value : Value;
		const TCHAR Field[AxisFieldValueLength] = {
			(Value < 0) ? TEXT('-') : TEXT('0'),
			static_cast<TCHAR>(TEXT('0') + (Magnitude / 1000) % 10),
			static_cast<TCHAR>(TEXT('0') + (Magnitude / 100) % 10),
			static_cast<TCHAR>(TEXT('0') + (Magnitude / 10) % 10),
			static_cast<TCHAR>(TEXT('0') + Magnitude % 10),
		};
		return FString(AxisFieldValueLength, Field);
	}

	TArray<uint8> ToUtf8Bytes(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text);
		TArray<uint8> Bytes;
		Bytes.Append(reinterpret_cast<const uint8*>(Converted.Get()), Converted.Length());
		return Bytes;
	}

	int32 EncodeAxisValue(const double Value, const double Limit)
	{
		if (!(Limit > 0.0) || !std::isfinite(Limit) || std::isnan(Value))
		{
			return 0;
		}
		const double Upper = (Limit < Value) ? Limit : Value;
		const double Clamped = (Upper > -Limit) ? Upper : -Limit;
		// Dividing first keeps a huge limit from overflowing; scaling by 1024 is exact,
		// so the quotient is the same as multiplying first. |Clamped / Limit| <= 1.
		return static_cast<int32>(Clamped / Limit * static_cast<double>(FullScale));
	}

	FString BuildMotionCommand(const FVector& Move, const FVector& Rotate, const FVector& PositionLimit, const FVector& RotationLimit)
	{
		struct FAxis
		{
			TCHAR Letter;
			double Value;
			double Limit;
		};
		const FAxis Axes[] = {
			{TEXT('x'), Move.Y, PositionLimit.Y},
			{TEXT('y'), Move.X, PositionLimit.X},
			{TEXT('z'), Move.Z, PositionLimit.Z},
			{TEXT('u'), Rotate.Y, RotationLimit.Y},
			{TEXT('v'), Rotate.X, RotationLimit.X},
			{TEXT('w'), Rotate.Z, RotationLimit.Z},
		};

		FString Command;
		Command.Reserve(MotionCommandLength);
		for (const FAxis& Axis : Axes)
		{
			Command.AppendChar(Axis.Letter);
			Command += FormatAxisField(EncodeAxisValue(Axis.Value, Axis.Limit));
		}
		return Command;
	}

	const TCHAR* StopCommand(const bool bIsStop)
	{
		return bIsStop ? TEXT("stop") : TEXT("run");
	}
}
