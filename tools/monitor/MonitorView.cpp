#include "MonitorView.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace Velomar
{
	namespace
	{
		std::string Format(const char* Pattern, auto... Args)
		{
			char Buffer[256];
			std::snprintf(Buffer, sizeof(Buffer), Pattern, Args...);
			return Buffer;
		}

		std::string Signed(int Value)
		{
			return Value == 0 ? "0" : Format("%+d", Value);
		}

		std::string AxisValues(const FDecodedDatagram& Decoded)
		{
			std::string Out;
			for (std::size_t Axis = 0; Axis < AxisLetters.size(); ++Axis)
			{
				if (Axis > 0)
				{
					Out += ' ';
				}
				Out += AxisLetters[Axis];
				Out += '=';
				Out += Signed(Decoded.Axes[Axis]);
			}
			return Out;
		}

		std::string Triple(const FVector3& V)
		{
			return Format("(%.3f, %.3f, %.3f)", V.X, V.Y, V.Z);
		}

		const char* BrakeText(EDatagramKind Kind)
		{
			return Kind == EDatagramKind::Stop ? "stop (brake light on)" : "run (brake light off)";
		}

		// The game input that each wire field carries, and its unit.
		struct FFieldMeaning
		{
			const char* Input;
			const char* Unit;
		};
		constexpr FFieldMeaning FieldMeanings[6] = {
			{"move.Y", "mm"}, {"move.X", "mm"}, {"move.Z", "mm"}, {"rotate.Y", "deg"}, {"rotate.X", "deg"}, {"rotate.Z", "deg"}};

		double FieldPhysical(const FGamePose& Pose, std::size_t Axis)
		{
			const double Values[6] = {Pose.Move.Y, Pose.Move.X, Pose.Move.Z, Pose.Rotate.Y, Pose.Rotate.X, Pose.Rotate.Z};
			return Values[Axis];
		}

		std::string Bar(int Value)
		{
			constexpr int HalfWidth = 20;
			const int Filled = static_cast<int>(std::lround(std::fabs(static_cast<double>(Value)) * HalfWidth / FullScale));
			std::string Left(HalfWidth, '.');
			std::string Right(HalfWidth, '.');
			for (int Index = 0; Index < Filled; ++Index)
			{
				(Value < 0 ? Left[static_cast<std::size_t>(HalfWidth - 1 - Index)] : Right[static_cast<std::size_t>(Index)]) = '#';
			}
			return "[" + Left + "|" + Right + "]";
		}
	}

	std::string FormatPlainLine(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, const std::optional<FGameLimits>& Limits)
	{
		switch (Decoded.Kind)
		{
		case EDatagramKind::Motion:
		{
			std::string Line = "motion " + AxisValues(Decoded);
			if (Limits)
			{
				const FGamePose Pose = ToGamePose(Decoded.Axes, *Limits);
				Line += " | move " + Triple(Pose.Move) + " mm, rotate " + Triple(Pose.Rotate) + " deg";
			}
			return Line;
		}
		case EDatagramKind::Stop:
		case EDatagramKind::Run: return std::string("brake ") + BrakeText(Decoded.Kind);
		default: return "malformed (" + Decoded.Reason + ")" + (Datagram.Payload.empty() ? "" : ": " + HexDump(Datagram.Payload));
		}
	}

	std::string FormatJsonLine(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds,
		const std::optional<FGameLimits>& Limits)
	{
		nlohmann::json Line{{"time", Seconds}, {"from", Datagram.From}, {"kind", KindName(Decoded.Kind)}, {"bytes", Datagram.Payload.size()}};
		if (Decoded.Kind == EDatagramKind::Motion)
		{
			for (std::size_t Axis = 0; Axis < AxisLetters.size(); ++Axis)
			{
				Line["axes"][std::string(1, AxisLetters[Axis])] = Decoded.Axes[Axis];
			}
			if (Limits)
			{
				const FGamePose Pose = ToGamePose(Decoded.Axes, *Limits);
				Line["move_mm"] = {Pose.Move.X, Pose.Move.Y, Pose.Move.Z};
				Line["rotate_deg"] = {Pose.Rotate.X, Pose.Rotate.Y, Pose.Rotate.Z};
			}
		}
		else if (Decoded.Kind == EDatagramKind::Malformed)
		{
			Line["reason"] = Decoded.Reason;
			Line["hex"] = HexDump(Datagram.Payload);
		}
		return Line.dump();
	}

	std::string CsvHeader()
	{
		return "time_s,from,kind,x,y,z,u,v,w,reason";
	}

	std::string FormatCsvRow(const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds)
	{
		std::string Row = Format("%.6f", Seconds) + "," + Datagram.From + "," + std::string(KindName(Decoded.Kind));
		for (std::size_t Axis = 0; Axis < AxisLetters.size(); ++Axis)
		{
			Row += "," + (Decoded.Kind == EDatagramKind::Motion ? std::to_string(Decoded.Axes[Axis]) : std::string());
		}
		std::string Reason = Decoded.Reason;
		for (char& Character : Reason)
		{
			Character = Character == '"' ? '\'' : Character;
		}
		return Row + "," + (Reason.empty() ? std::string() : "\"" + Reason + "\"");
	}

	std::string RenderTerminalView(const FMonitorState& State, const std::optional<FGameLimits>& Limits, FReceiverStats::FClock::time_point Now)
	{
		const FReceiverStats& Stats = State.Stats;
		std::ostringstream View;
		View << "\x1b[H\x1b[2J";
		View << "velomar-monitor  listening on " << State.Listening << "   sender " << (State.LastSender.empty() ? "(none yet)" : State.LastSender)
			 << "\n";
		View << "brake " << (State.Brake ? BrakeText(*State.Brake) : "(no stop/run yet)") << "\n";
		View << Format("rate %.1f Hz   jitter %.2f ms   longest gap %.1f ms\n", Stats.RecentRate(Now), Stats.JitterMilliseconds(),
			Stats.LongestGapMilliseconds());
		View << Stats.MotionCount() << " motion, " << Stats.BrakeCount() << " stop/run, " << Stats.MalformedCount() << " malformed\n\n";
		const std::array<int, 6> Axes = State.LastMotion ? State.LastMotion->Axes : std::array<int, 6>{};
		const FGamePose Pose = Limits ? ToGamePose(Axes, *Limits) : FGamePose{};
		for (std::size_t Axis = 0; Axis < AxisLetters.size(); ++Axis)
		{
			View << " " << AxisLetters[Axis] << Format(" %+6d ", Axes[Axis]) << Bar(Axes[Axis]) << "  " << FieldMeanings[Axis].Input;
			if (Limits)
			{
				View << Format(" %+9.3f ", FieldPhysical(Pose, Axis)) << FieldMeanings[Axis].Unit;
			}
			View << "\n";
		}
		if (State.LastMalformed)
		{
			View << "\nlast malformed: " << *State.LastMalformed << "\n";
		}
		View << "\nCtrl-C stops.\n";
		return View.str();
	}

	std::string FormatSummary(const FMonitorState& State, double Seconds)
	{
		const FReceiverStats& Stats = State.Stats;
		return Format("velomar-monitor: %llu datagrams (%llu motion, %llu stop/run, %llu malformed) in %.2f s",
				   static_cast<unsigned long long>(Stats.Total()), static_cast<unsigned long long>(Stats.MotionCount()),
				   static_cast<unsigned long long>(Stats.BrakeCount()), static_cast<unsigned long long>(Stats.MalformedCount()), Seconds)
			+ (State.LastSender.empty() ? std::string(", none arrived: check the game's RemoteIP and RemotePort") : ", last from " + State.LastSender)
			+ Format("; %.1f Hz, jitter %.2f ms, longest gap %.1f ms", Stats.AverageRate(), Stats.JitterMilliseconds(),
				Stats.LongestGapMilliseconds());
	}
}
