#include "PlatformCommand.h"

#include "Math/NumericLimits.h"
#include "Math/UnrealMathUtility.h"

namespace VelomarSixAxis
{
	namespace
	{
		// The four digits of every magnitude 0..1024, worked out at compile time: a lookup
		// instead of four divisions per field, which were most of the encoder's cost.
		struct FDigitTable
		{
			uint8 Digits[FullScale + 1][4];

			constexpr FDigitTable()
				: Digits{}
			{
				for (int32 Magnitude = 0; Magnitude <= FullScale; ++Magnitude)
				{
					Digits[Magnitude][0] = static_cast<uint8>('0' + Magnitude / 1000);
					Digits[Magnitude][1] = static_cast<uint8>('0' + (Magnitude / 100) % 10);
					Digits[Magnitude][2] = static_cast<uint8>('0' + (Magnitude / 10) % 10);
					Digits[Magnitude][3] = static_cast<uint8>('0' + Magnitude % 10);
				}
			}
		};
		constexpr FDigitTable DigitTable;
	}

	// The same text as the sign and "%04d" of the magnitude.
	void FormatAxisField(const int32 Value, uint8* const Out)
	{
		const uint8* const Digits = DigitTable.Digits[(Value < 0) ? -Value : Value];
		Out[0] = (Value < 0) ? '-' : '0';
		Out[1] = Digits[0];
		Out[2] = Digits[1];
		Out[3] = Digits[2];
		Out[4] = Digits[3];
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

	double DecodeAxisValue(const int32 Count, const double Limit)
	{
		const double Magnitude = FMath::Min(FMath::Abs(Count) + (Count == 0 ? 0.0 : 0.5), static_cast<double>(FullScale));
		return (Count < 0 ? -Magnitude : Magnitude) * FMath::Abs(Limit) / FullScale;
	}

	FMotionCommand BuildMotionCommand(
		const FVector& Move, const FVector& Rotate, const FVector& PositionLimit, const FVector& RotationLimit)
	{
		struct FAxis
		{
			uint8 Letter;
			double Value;
			double Limit;
		};
		const FAxis Axes[] = {
			{'x', Move.Y, PositionLimit.Y},
			{'y', Move.X, PositionLimit.X},
			{'z', Move.Z, PositionLimit.Z},
			{'u', Rotate.Y, RotationLimit.Y},
			{'v', Rotate.X, RotationLimit.X},
			{'w', Rotate.Z, RotationLimit.Z},
		};

		FMotionCommand Command;
		uint8* Field = Command.Bytes;
		for (const FAxis& Axis : Axes)
		{
			Field[0] = Axis.Letter;
			FormatAxisField(EncodeAxisValue(Axis.Value, Axis.Limit), Field + 1);
			Field += 1 + AxisFieldValueLength;
		}
		return Command;
	}

	bool ReadMotionCommand(const uint8* const Data, const int32 Count, int32 (&OutCounts)[6])
	{
		if (Data == nullptr || Count != MotionCommandLength)
		{
			return false;
		}
		// Wire field to game axis: x carries move.Y and y move.X; u carries rotate.Y and v rotate.X.
		static constexpr uint8 Letters[] = {'x', 'y', 'z', 'u', 'v', 'w'};
		static constexpr int32 GameAxis[] = {1, 0, 2, 4, 3, 5};
		for (int32 Field = 0; Field < 6; ++Field)
		{
			const int32 Offset = Field * (1 + AxisFieldValueLength);
			const uint8* const Text = Data + Offset;
			if (Text[0] != Letters[Field] || (Text[1] != '-' && Text[1] != '0'))
			{
				return false;
			}
			int32 Magnitude = 0;
			for (int32 Digit = 2; Digit <= AxisFieldValueLength; ++Digit)
			{
				if (Text[Digit] < '0' || Text[Digit] > '9')
				{
					return false;
				}
				Magnitude = Magnitude * 10 + (Text[Digit] - '0');
			}
			if (Magnitude > FullScale)
			{
				return false;
			}
			OutCounts[GameAxis[Field]] = (Text[1] == '-') ? -Magnitude : Magnitude;
		}
		return true;
	}

	FStopCommand StopCommand(const bool bIsStop)
	{
		static constexpr uint8 Stop[] = {'s', 't', 'o', 'p'};
		static constexpr uint8 Run[] = {'r', 'u', 'n'};
		return bIsStop ? FStopCommand{Stop, static_cast<int32>(sizeof(Stop))} : FStopCommand{Run, static_cast<int32>(sizeof(Run))};
	}
}
