/*
 * Sorts a datagram into stop, run, motion or malformed, and names and dumps it for messages.
 * DecodeDatagram compares the whole payload with the two words, then checks the length, then
 * passes six-byte slices to CheckField in axis order. The first problem found ends the work and
 * becomes Reason. Nothing is kept between calls.
 */
#include "WireDecoder.h"

#include <fmt/format.h>

namespace Velomar
{
	namespace
	{
		std::string DescribeByte(std::uint8_t Byte)
		{
			return Byte >= 0x20 && Byte < 0x7F ? fmt::format("'{}'", static_cast<char>(Byte)) : fmt::format("byte 0x{:02X}", Byte);
		}

		FDecodedDatagram Malformed(std::string Reason)
		{
			// Kind stays at its default, Malformed, and Axes at zero, so the axes read before a
			// bad field are dropped.
			FDecodedDatagram Decoded;
			Decoded.Reason = std::move(Reason);
			return Decoded;
		}

		bool IsDigit(std::uint8_t Byte) { return Byte >= '0' && Byte <= '9'; }

		// One six-byte field: its letter, '-' or '0', four digits, at most 1024, never "-0000".
		std::string CheckField(std::span<const std::uint8_t, 6> Field, char Letter, int& OutValue)
		{
			// Built only for a message: a good field, the usual case, costs no text.
			const auto Name = [Letter] { return std::string("field ") + Letter; };
			if (Field[0] != static_cast<std::uint8_t>(Letter))
			{
				return Name() + ": expected the letter '" + Letter + "', found " + DescribeByte(Field[0]);
			}
			if (Field[1] != '-' && Field[1] != '0')
			{
				return Name() + ": the sign must be '-' or '0', found " + DescribeByte(Field[1]);
			}
			// "x-0512" builds 0, 5, 51, 512 and gives -512. Four digits reach 9999 at most, so the
			// int cannot overflow.
			int Magnitude = 0;
			for (std::size_t Index = 2; Index < 6; ++Index)
			{
				if (!IsDigit(Field[Index]))
				{
					return Name() + ": expected a digit, found " + DescribeByte(Field[Index]);
				}
				Magnitude = Magnitude * 10 + (Field[Index] - '0');
			}
			if (Magnitude > FullScale)
			{
				return Name() + ": " + std::to_string(Magnitude) + " is beyond full scale " + std::to_string(FullScale);
			}
			if (Field[1] == '-' && Magnitude == 0)
			{
				return Name() + ": negative zero \"-0000\" (zero is written \"00000\")";
			}
			// Written only once the field has passed; the empty text returned after it means no
			// problem.
			OutValue = Field[1] == '-' ? -Magnitude : Magnitude;
			return {};
		}
	}

	FDecodedDatagram DecodeDatagram(std::span<const std::uint8_t> Payload)
	{
		const std::string_view Text(reinterpret_cast<const char*>(Payload.data()), Payload.size());
		// The match is exact: "stop" with a trailing newline or zero byte falls through to the
		// length check.
		if (Text == "stop")
		{
			return FDecodedDatagram{EDatagramKind::Stop, {}, {}};
		}
		if (Text == "run")
		{
			return FDecodedDatagram{EDatagramKind::Run, {}, {}};
		}
		if (Payload.empty())
		{
			return Malformed("empty datagram");
		}
		// Must come before the fields are sliced: axis 5 takes bytes 30 to 35, and a shorter
		// payload would put subspan out of range.
		if (Payload.size() != MotionCommandBytes)
		{
			return Malformed(std::to_string(Payload.size()) + " bytes: a motion command has " + std::to_string(MotionCommandBytes)
				+ ", a brake command is \"stop\" or \"run\"");
		}
		FDecodedDatagram Decoded{EDatagramKind::Motion, {}, {}};
		for (std::size_t Axis = 0; Axis < AxisLetters.size(); ++Axis)
		{
			const std::string Problem = CheckField(Payload.subspan(Axis * 6).first<6>(), AxisLetters[Axis], Decoded.Axes[Axis]);
			if (!Problem.empty())
			{
				return Malformed(Problem);
			}
		}
		return Decoded;
	}

	std::string_view KindName(EDatagramKind Kind)
	{
		switch (Kind)
		{
		case EDatagramKind::Motion: return "motion";
		case EDatagramKind::Stop: return "stop";
		case EDatagramKind::Run: return "run";
		default: return "malformed";
		}
	}

	std::string HexDump(std::span<const std::uint8_t> Payload, std::size_t MaxBytes)
	{
		std::string Out;
		for (std::size_t Index = 0; Index < Payload.size() && Index < MaxBytes; ++Index)
		{
			Out += fmt::format("{}{:02X}", Index == 0 ? "" : " ", Payload[Index]);
		}
		if (Payload.size() > MaxBytes)
		{
			Out += " ... (" + std::to_string(Payload.size()) + " bytes)";
		}
		return Out;
	}
}
