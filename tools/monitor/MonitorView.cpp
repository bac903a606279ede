#include "MonitorView.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Velomar
{
	namespace
	{
		// Zero without a sign, as the golden files have it; a negative value carries its own.
		const char* SignPrefix(int Value)
		{
			return Value > 0 ? "+" : "";
		}

		std::string Signed(int Value)
		{
			return fmt::format("{}{}", SignPrefix(Value), Value);
		}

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
					fmt::format_to(fmt::appender(Out), "\\u{:04x}", static_cast<unsigned char>(Character));
				}
				else
				{
					Out.push_back(Character);
				}
			}
			Out.push_back('"');
		}

		const char* BrakeText(EDatagramKind Kind)
		{
			return Kind == EDatagramKind::Stop ? "stop (brake light on)" : "run (brake light off)";
		}

		// A centred bar, HalfWidth cells each side, filled towards the value's sign.
		std::string Bar(int Value, int HalfWidth, bool bColor)
		{
			const int Filled = static_cast<int>(std::lround(std::fabs(static_cast<double>(Value)) * HalfWidth / FullScale));
			const std::string Fill(static_cast<std::size_t>(Filled), '#');
			const std::string Empty(static_cast<std::size_t>(HalfWidth - Filled), '.');
			const std::string Painted = bColor ? "\x1b[36m" + Fill + "\x1b[0m" : Fill;
			const std::string Half(static_cast<std::size_t>(HalfWidth), '.');
			return Value < 0 ? "[" + Empty + Painted + "|" + Half + "]" : "[" + Half + "|" + Painted + Empty + "]";
		}
	}

	void FMonitorState::Add(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram)
	{
		Stats.Add(Decoded.Kind, Datagram.At);
		LastSender = Datagram.From;
		if (Decoded.Kind == EDatagramKind::Motion)
		{
			LastMotion = Decoded;
		}
		else if (Decoded.Kind == EDatagramKind::Malformed)
		{
			LastMalformed = Decoded.Reason + ": " + HexDump(Datagram.Payload);
		}
		else
		{
			Brake = Decoded.Kind;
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
		Out.append(Head, fmt::format_to(Head, FMT_COMPILE(R"({{"time":{},"from":)"), Seconds));
		AppendJsonString(Out, Datagram.From);
		fmt::format_to(Into, FMT_COMPILE(R"(,"kind":"{}","bytes":{})"), KindName(Decoded.Kind), Datagram.Payload.size());
		if (Decoded.Kind == EDatagramKind::Motion)
		{
			const std::array<int, 6>& Axes = Decoded.Axes;
			char Fields[128];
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
				const auto Named = [](std::string_view Name) { return Name.empty() ? std::string("null") : "\"" + std::string(Name) + "\""; };
				fmt::format_to(Into, R"(,"too_fast":{},"too_sharp":{})", Named(Speed->TooFast), Named(Speed->TooSharp));
			}
		}
		else if (Decoded.Kind == EDatagramKind::Malformed)
		{
			fmt::format_to(Into, R"(,"reason":)");
			AppendJsonString(Out, Decoded.Reason);
			fmt::format_to(Into, R"(,"hex":"{}")", HexDump(Datagram.Payload));
		}
		fmt::format_to(Into, FMT_COMPILE("}}\n"));
	}

	std::string CsvHeader()
	{
		return "time_s,from,kind,x,y,z,u,v,w,reason";
	}

	void AppendCsvRow(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds)
	{
		const auto Into = fmt::appender(Out);
		fmt::format_to(Into, FMT_COMPILE("{:.6f},{},{}"), Seconds, Datagram.From, KindName(Decoded.Kind));
		if (Decoded.Kind == EDatagramKind::Motion)
		{
			const std::array<int, 6>& Axes = Decoded.Axes;
			fmt::format_to(Into, FMT_COMPILE(",{},{},{},{},{},{},"), Axes[0], Axes[1], Axes[2], Axes[3], Axes[4], Axes[5]);
		}
		else
		{
			fmt::format_to(Into, ",,,,,,,");
		}
		if (!Decoded.Reason.empty())
		{
			// A CSV field in double quotes, its own quotes doubled (RFC 4180), so that a
			// spreadsheet reads back the reason as the monitor printed it.
			Out.push_back('"');
			for (const char Character : Decoded.Reason)
			{
				if (Character == '"')
				{
					Out.push_back('"');
				}
				Out.push_back(Character);
			}
			Out.push_back('"');
		}
		Out.push_back('\n');
	}

	std::vector<std::string> TerminalViewLines(
		const FMonitorState& State, const std::optional<FGameLimits>& Limits, FReceiverStats::FClock::time_point Now, const FViewStyle& Style)
	{
		const std::size_t Width = std::clamp(Style.Width, NarrowestView, WidestView);
		const FReceiverStats& Stats = State.Stats;
		const auto Paint = [&Style](std::string_view Text, std::string_view Sgr) {
			return Style.bColor ? fmt::format("\x1b[{}m{}\x1b[0m", Sgr, Text) : std::string(Text);
		};
		const auto Cut = [Width](const std::string& Text, std::size_t Used) {
			const std::size_t Room = Width > Used ? Width - Used : 0;
			return Text.size() > Room ? Text.substr(0, Room > 3 ? Room - 3 : 0) + "..." : Text;
		};

		std::vector<std::string> Lines;
		Lines.push_back(Cut(fmt::format("velomar-monitor on {}", State.Listening), 0));
		Lines.push_back(fmt::format("{:<10}", "sender") + Cut(State.LastSender.empty() ? "(none yet)" : State.LastSender, 10));
		const std::string Brake = State.Brake ? BrakeText(*State.Brake) : "(no stop/run yet)";
		Lines.push_back(fmt::format("{:<10}", "brake")
			+ (State.Brake ? Paint(Brake, *State.Brake == EDatagramKind::Stop ? "1;31" : "32") : Brake));
		const std::optional<double> Rate = Stats.RecentRate(Now);
		Lines.push_back(fmt::format("{:<10}{:>8} Hz over {} s   jitter {:.2f} ms", "rate", Rate ? fmt::format("{:.1f}", *Rate) : "-",
			FReceiverStats::RateWindow.count(), Stats.JitterMilliseconds()));
		Lines.push_back(fmt::format("{:<10}{:>8.1f} ms   the longest between two", "gap", Stats.LongestGapMilliseconds()));
		Lines.push_back(fmt::format("{:<10}{:>8} motion   {} stop/run", "received", Stats.MotionCount(), Stats.BrakeCount()));
		const std::string Malformed = fmt::format("{:<10}{:>8}", "malformed", Stats.MalformedCount());
		Lines.push_back(Stats.MalformedCount() > 0 ? Paint(Malformed, "31") : Malformed);
		Lines.emplace_back();

		if (!State.LastMotion)
		{
			Lines.push_back("no motion command yet");
		}
		else
		{
			const std::array<int, 6>& Axes = State.LastMotion->Axes;
			const std::optional<FGamePose> Pose = Limits ? std::optional(ToGamePose(Axes, *Limits)) : std::nullopt;
			const std::array<double, 6> Values = Pose ? Components(Pose->Move, Pose->Rotate) : std::array<double, 6>{};
			// " x  +1024  move.Y   " then " +100.000 mm  " with the limits, then the bar in what is left.
			const std::size_t Fixed = 20 + (Pose ? 14 : 0);
			const int HalfBar = static_cast<int>((Width - Fixed - 3) / 2);
			for (std::size_t Field = 0; Field < AxisLetters.size(); ++Field)
			{
				const FGameInput& Input = GameInputs[InputOfWireField(Field)];
				std::string Line = fmt::format(" {}  {:>5}  {:<8} ", AxisLetters[Field], Signed(Axes[Field]), Input.Name);
				if (Pose)
				{
					Line += fmt::format("{:>+9.3f} {:<3} ", Values[InputOfWireField(Field)], Input.Unit);
				}
				Lines.push_back(Line + Bar(Axes[Field], HalfBar, Style.bColor));
			}
		}
		if (State.LastMalformed)
		{
			Lines.emplace_back();
			Lines.push_back(Paint(Cut("last malformed: " + *State.LastMalformed, 0), "31"));
		}
		Lines.emplace_back();
		Lines.push_back("Ctrl-C stops.");
		return Lines;
	}

	std::string TerminalFrame(const std::vector<std::string>& Lines)
	{
		std::string Frame = "\x1b[H";
		for (const std::string& Line : Lines)
		{
			Frame += Line;
			Frame += "\x1b[K\n";
		}
		return Frame + "\x1b[J";
	}

	std::string_view EnterTerminalView()
	{
		return "\x1b[?1049h\x1b[?25l";
	}

	std::string_view LeaveTerminalView()
	{
		return "\x1b[?25h\x1b[?1049l";
	}

	std::string FormatSummary(const FMonitorState& State, double Seconds)
	{
		const FReceiverStats& Stats = State.Stats;
		return fmt::format("velomar-monitor: {} datagrams ({} motion, {} stop/run, {} malformed) in {:.2f} s", Stats.Total(), Stats.MotionCount(),
				   Stats.BrakeCount(), Stats.MalformedCount(), Seconds)
			+ (State.LastSender.empty() ? std::string(", none arrived: check the game's RemoteIP and RemotePort") : ", last from " + State.LastSender)
			+ (State.bCheckingReach ? fmt::format(", {} poses beyond the rig's reach", State.UnreachablePoses) : std::string())
			+ (State.Speed ? fmt::format(", {} too fast and {} too sharp for the rider", State.Speed->TooFastCount(), State.Speed->TooSharpCount())
						   : std::string())
			+ fmt::format("; {:.1f} Hz, jitter {:.2f} ms, longest gap between two datagrams {:.1f} ms", Stats.AverageRate(), Stats.JitterMilliseconds(),
				Stats.LongestGapMilliseconds());
	}
}
