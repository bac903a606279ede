/*
 * Appends one line per datagram to the caller's buffer, as plain text or as a JSON object, without
 * clearing what is already there. Both forms branch on the decoded kind, and a motion command
 * gains its pose, leg and speed parts only when the caller passes limits, legs or a verdict. The
 * plain line mentions legs and speed only when something is beyond its limit, while the JSON line
 * states them either way.
 */
#include "DatagramLines.h"

#include <fmt/compile.h>
#include <fmt/format.h>

namespace Velomar
{
	namespace
	{
		// Other bytes are copied unchanged, so the text must already be valid UTF-8 for the line
		// to be valid JSON.
		void AppendJsonString(FOutput& Out, std::string_view Text)
		{
			Out.push_back('"');
			for (const char Character : Text)
			{
				if (Character == '"' || Character == '\\')
				{
					Out.push_back('\\');
					Out.push_back(Character);
				}
				else if (static_cast<unsigned char>(Character) < 0x20)
				{
					// The unsigned cast in the test keeps bytes from 0x80 up out of this branch:
					// as a signed char, 0xC3 is -61 and would pass for a control character.
					fmt::format_to(fmt::appender(Out), "\\u{:04x}", static_cast<unsigned char>(Character));
				}
				else
				{
					Out.push_back(Character);
				}
			}
			Out.push_back('"');
		}
	}

	void AppendPlainLine(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, const std::optional<FGameLimits>& Limits,
		const FLegState* Legs, const FSpeedVerdict* Speed)
	{
		if (Decoded.Kind == EDatagramKind::Motion)
		{
			// Into a line on the stack first: a compiled format writes to a pointer at full speed.
			char Line[256];
			char* End = fmt::format_to(Line, FMT_COMPILE("motion"));
			for (std::size_t Axis = 0; Axis < AxisLetters.size(); ++Axis)
			{
				const int Value = Decoded.Axes[Axis];
				End = fmt::format_to(End, FMT_COMPILE(" {}={}{}"), AxisLetters[Axis], SignPrefix(Value), Value);
			}
			// format_to writes no terminator, so the text is exactly the range from Line to End.
			Out.append(Line, End);
			if (Limits)
			{
				const FGamePose Pose = ToGamePose(Decoded.Axes, *Limits);
				fmt::format_to(fmt::appender(Out), " | move ({:.3f}, {:.3f}, {:.3f}) mm, rotate ({:.3f}, {:.3f}, {:.3f}) deg", Pose.Move.X, Pose.Move.Y,
					Pose.Move.Z, Pose.Rotate.X, Pose.Rotate.Y, Pose.Rotate.Z);
			}
			if (Legs != nullptr && !Legs->bReachable)
			{
				fmt::format_to(fmt::appender(Out), " | UNREACHABLE: legs");
				for (std::size_t Leg = 0; Leg < Legs->WithinStroke.size(); ++Leg)
				{
					if (!Legs->WithinStroke[Leg])
					{
						// Legs are numbered from 1 for the reader: index 0 prints as 1.
						fmt::format_to(fmt::appender(Out), " {}", Leg + 1);
					}
				}
				fmt::format_to(fmt::appender(Out), " beyond their stroke");
			}
			if (Speed != nullptr && !Speed->TooFast.empty())
			{
				fmt::format_to(fmt::appender(Out), " | TOO FAST: {}", Speed->TooFast);
			}
			if (Speed != nullptr && !Speed->TooSharp.empty())
			{
				fmt::format_to(fmt::appender(Out), " | TOO SHARP: {} changes speed faster than the limit", Speed->TooSharp);
			}
		}
		else if (Decoded.Kind == EDatagramKind::Malformed)
		{
			fmt::format_to(fmt::appender(Out), "malformed ({})", Decoded.Reason);
			// An empty payload leaves the reason alone, with no colon after it.
			if (!Datagram.Payload.empty())
			{
				fmt::format_to(fmt::appender(Out), ": {}", HexDump(Datagram.Payload));
			}
		}
		else
		{
			fmt::format_to(fmt::appender(Out), "brake {}", BrakeText(Decoded.Kind));
		}
		Out.push_back('\n');
	}

	void AppendJsonLine(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds,
		const std::optional<FGameLimits>& Limits, const FLegState* Legs, const FSpeedVerdict* Speed)
	{
		// Written directly, not built as an object: the monitor must keep up with a flood.
		const auto Into = fmt::appender(Out);
		char Head[64];
		// Doubled braces in a format string print one, so this opens the object that the last line
		// of the method closes.
		Out.append(Head, fmt::format_to(Head, FMT_COMPILE(R"({{"time":{},"from":)"), Seconds));
		AppendJsonString(Out, Datagram.From);
		// Into appends at the buffer's current end, so it mixes freely with direct appends to Out.
		fmt::format_to(Into, FMT_COMPILE(R"(,"kind":"{}","bytes":{})"), KindName(Decoded.Kind), Datagram.Payload.size());
		if (Decoded.Kind == EDatagramKind::Motion)
		{
			const std::array<int, 6>& Axes = Decoded.Axes;
			char Fields[128];
			// The array is not bounds-checked: 39 characters of fixed text and six ints of at most
			// 11 make 105, within the 128. Another field needs the sum done again.
			Out.append(Fields, fmt::format_to(Fields, FMT_COMPILE(R"(,"axes":{{"x":{},"y":{},"z":{},"u":{},"v":{},"w":{}}})"), Axes[0], Axes[1], Axes[2],
								  Axes[3], Axes[4], Axes[5]));
			if (Limits)
			{
				const FGamePose Pose = ToGamePose(Axes, *Limits);
				fmt::format_to(Into, FMT_COMPILE(R"(,"move_mm":[{},{},{}],"rotate_deg":[{},{},{}])"), Pose.Move.X, Pose.Move.Y, Pose.Move.Z, Pose.Rotate.X,
					Pose.Rotate.Y, Pose.Rotate.Z);
			}
			if (Legs != nullptr)
			{
				const std::array<double, 6>& Length = Legs->Lengths;
				fmt::format_to(Into, R"(,"legs_mm":[{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f}],"reachable":{})", Length[0], Length[1], Length[2],
					Length[3], Length[4], Length[5], Legs->bReachable);
			}
			if (Speed != nullptr)
			{
				// An empty name becomes a bare null and any other a quoted string; names are not
				// escaped, so they must hold no quote or backslash.
				const auto Named = [](std::string_view Name) { return Name.empty() ? std::string("null") : "\"" + std::string(Name) + "\""; };
				fmt::format_to(Into, R"(,"too_fast":{},"too_sharp":{})", Named(Speed->TooFast), Named(Speed->TooSharp));
			}
		}
		else if (Decoded.Kind == EDatagramKind::Malformed)
		{
			fmt::format_to(Into, R"(,"reason":)");
			AppendJsonString(Out, Decoded.Reason);
			// Unlike the plain line, the hex key is written for an empty payload too.
			fmt::format_to(Into, R"(,"hex":"{}")", HexDump(Datagram.Payload));
		}
		fmt::format_to(Into, FMT_COMPILE("}}\n"));
	}
}
