/*
 * Folds each decoded datagram into one running state and words that state for the closing summary.
 * Add counts every datagram first, then keeps the newest of its kind, so a view drawn later finds
 * the latest motion, brake and malformed values side by side. The summary only reads the state.
 */
#include "MonitorView.h"

namespace Velomar
{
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
			// Whatever is neither motion nor malformed lands here, so a new kind would overwrite
			// the brake state.
			Brake = Decoded.Kind;
		}
	}

	const char* BrakeText(EDatagramKind Kind)
	{
		return Kind == EDatagramKind::Stop ? "stop (brake light on)" : "run (brake light off)";
	}

	std::string FormatSummary(const FMonitorState& State, double Seconds)
	{
		const FReceiverStats& Stats = State.Stats;
		// The reach and rider parts appear only when those checks are on: a missing part means
		// unchecked, not zero.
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
