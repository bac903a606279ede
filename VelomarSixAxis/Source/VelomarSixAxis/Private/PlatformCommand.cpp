#include "PlatformCommand.h"

#include "Containers/StringConv.h"
#include "Math/NumericLimits.h"
#include "Math/UnrealMathUtility.h"

namespace VelomarSixAxis
{
	namespace
	{
		// The same text as the sign and "%04d" of the magnitude, written digit by digit into
		// Out: formatting was most of the encoder's cost, and the magnitude never exceeds 1024.
		void WriteAxisValue(const int32 Value, TCHAR* const Out)
		{
			const int32 Magnitude = (Value < 0) ? -Value : Value;
			Out[0] = (Value < 0) ? TEXT('-') : TEXT('0');
			Out[1] = static_cast<TCHAR>(TEXT('0') + (Magnitude / 1000) % 10);
			Out[2] = static_cast<TCHAR>(TEXT('0') + (Magnitude / 100) % 10);
			Out[3] = static_cast<TCHAR>(TEXT('0') + (Magnitude / 10) % 10);
			Out[4] = static_cast<TCHAR>(TEXT('0') + Magnitude % 10);
		}
	}

	FString FormatAxisField(const int32 Value)
	{
		TCHAR Field[AxisFieldValueLength];
		WriteAxisValue(Value, Field);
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
		// Bit tests and a normal-range limit: fast floating-point math (the engine's default on
		// MSVC) may fold a NaN comparison away and flushes a denormal limit to zero.
		if (FMath::IsNaN(Value) || !FMath::IsFinite(Limit) || !(Limit >= TNumericLimits<double>::Min()))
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

		// Written in place and turned into text once: one allocation for the whole command.
		TCHAR Command[MotionCommandLength];
		TCHAR* Field = Command;
		for (const FAxis& Axis : Axes)
		{
			Field[0] = Axis.Letter;
			WriteAxisValue(EncodeAxisValue(Axis.Value, Axis.Limit), Field + 1);
			Field += 1 + AxisFieldValueLength;
		}
		return FString(MotionCommandLength, Command);
	}

	const TCHAR* StopCommand(const bool bIsStop)
	{
		return bIsStop ? TEXT("stop") : TEXT("run");
	}
}
