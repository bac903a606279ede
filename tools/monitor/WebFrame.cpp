#include "WebFrame.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace Velomar
{
	namespace
	{
		using FJson = nlohmann::json;

		FJson Point(const FVector& P)
		{
			return FJson::array({P.X, P.Y, P.Z});
		}

		FJson PlacementJson(const FVelomarRigModel::FPlacement& Placement)
		{
			FJson Joints = FJson::array();
			for (const FVector& Joint : Placement.Joints)
			{
				Joints.push_back(Point(Joint));
			}
			return {
				{"centre", Point(Placement.Centre)},
				{"axes", {Point(Placement.Axes[0]), Point(Placement.Axes[1]), Point(Placement.Axes[2])}},
				{"joints", Joints},
			};
		}

		FJson Limit(const std::optional<FGameLimits>& Limits, std::size_t Input)
		{
			if (!Limits)
			{
				return nullptr;
			}
			return Components(Limits->Position, Limits->Rotation)[Input];
		}

		// A time on the monitor's steady clock: only the difference of two means anything.
		double ClockMilliseconds(FReceiverStats::FClock::time_point At)
		{
			return std::chrono::duration<double, std::milli>(At.time_since_epoch()).count();
		}

		FJson WireFields(const std::array<int, 6>& Axes)
		{
			FJson Fields = FJson::object();
			for (std::size_t Field = 0; Field < AxisLetters.size(); ++Field)
			{
				Fields[std::string(1, AxisLetters[Field])] = Axes[Field];
			}
			return Fields;
		}

		// The names --json writes for the same datagram (axes, move_mm, rotate_deg, legs_mm,
		// reachable), and what only the page draws (within_stroke, platform).
		FJson Motion(const FWebRig& Rig, const FVelomarRigModel& Kinematics, const FDecodedDatagram& Decoded)
		{
			FJson Result{{"axes", WireFields(Decoded.Axes)}, {"move_mm", nullptr}, {"rotate_deg", nullptr}, {"legs_mm", nullptr},
				{"reachable", nullptr}, {"within_stroke", nullptr}, {"platform", nullptr}};
			if (!Rig.Limits)
			{
				return Result;
			}
			const FGamePose Pose = ToGamePose(Decoded.Axes, *Rig.Limits);
			const FLegState Legs = LegsFor(Kinematics, Pose);
			Result["move_mm"] = {Pose.Move.X, Pose.Move.Y, Pose.Move.Z};
			Result["rotate_deg"] = {Pose.Rotate.X, Pose.Rotate.Y, Pose.Rotate.Z};
			Result["legs_mm"] = Legs.Lengths;
			Result["reachable"] = Legs.bReachable;
			Result["within_stroke"] = Legs.WithinStroke;
			Result["platform"] = PlacementJson(PlacementFor(Kinematics, Pose));
			return Result;
		}

		// Each wire field's and each game input's lowest and highest since the frame before.
		// A game input is its wire field scaled, and the scale may be negative, so the game's
		// bounds are whichever ends the wire's bounds map to.
		FJson EnvelopeJson(const FWebRig& Rig, const FFrameEnvelope& Envelope)
		{
			FJson Result{{"datagrams", Envelope.Datagrams}, {"motion", Envelope.Motion},
				{"longest_gap_ms", Envelope.LongestGapMilliseconds ? FJson(*Envelope.LongestGapMilliseconds) : FJson(nullptr)},
				{"unreachable", Rig.Limits ? FJson(Envelope.Unreachable) : FJson(nullptr)}, {"motion_at_ms", nullptr}, {"axes_min", nullptr},
				{"axes_max", nullptr},
				{"game_min", nullptr}, {"game_max", nullptr}};
			if (Envelope.Motion == 0)
			{
				return Result;
			}
			Result["motion_at_ms"] = ClockMilliseconds(Envelope.LatestMotion);
			Result["axes_min"] = WireFields(Envelope.Lowest);
			Result["axes_max"] = WireFields(Envelope.Highest);
			if (Rig.Limits)
			{
				const FGamePose Low = ToGamePose(Envelope.Lowest, *Rig.Limits);
				const FGamePose High = ToGamePose(Envelope.Highest, *Rig.Limits);
				const std::array<double, 6> From = Components(Low.Move, Low.Rotate);
				const std::array<double, 6> To = Components(High.Move, High.Rotate);
				FJson GameMin = FJson::array();
				FJson GameMax = FJson::array();
				for (std::size_t Input = 0; Input < From.size(); ++Input)
				{
					GameMin.push_back(std::min(From[Input], To[Input]));
					GameMax.push_back(std::max(From[Input], To[Input]));
				}
				Result["game_min"] = GameMin;
				Result["game_max"] = GameMax;
			}
			return Result;
		}
	}

	std::string RigMessage(const FWebRig& Rig, const std::string& Listening)
	{
		const FVelomarRigModel Kinematics(Rig.Geometry);
		FJson Inputs = FJson::array();
		for (std::size_t Input = 0; Input < GameInputs.size(); ++Input)
		{
			const FGameInput& Game = GameInputs[Input];
			Inputs.push_back({{"name", Game.Name}, {"unit", Game.Unit}, {"wire_field", std::string(1, AxisLetters[Game.WireField])},
				{"limit", Limit(Rig.Limits, Input)}});
		}
		FJson BaseJoints = FJson::array();
		FJson NeutralLengths = FJson::array();
		for (std::size_t Leg = 0; Leg < 6; ++Leg)
		{
			BaseJoints.push_back(Point(Kinematics.BaseJoint(static_cast<int32>(Leg))));
			NeutralLengths.push_back(Kinematics.NeutralLegLength(static_cast<int32>(Leg)));
		}
		return FJson{
			{"listening", Listening},
			{"full_scale", FullScale},
			{"inputs", Inputs},
			// The file's name alone: where it lives on this machine is nobody's business on the page.
			{"geometry", Rig.GeometrySource.empty() ? FJson(nullptr) : FJson(std::filesystem::path(Rig.GeometrySource).filename().string())},
			{"base_joints", BaseJoints},
			{"platform_radius_mm", Rig.Geometry.PlatformRadius},
			{"neutral_height_mm", Kinematics.GetNeutralHeight()},
			{"neutral_placement", PlacementJson(PlacementFor(Kinematics, FGamePose{}))},
			{"neutral_lengths_mm", NeutralLengths},
			{"stroke_mm", Kinematics.GetStroke()},
		}
			.dump();
	}

	std::string FrameMessage(const FWebRig& Rig, const FVelomarRigModel& Kinematics, const FMonitorState& State,
		const FFrameEnvelope& Envelope, FReceiverStats::FClock::time_point Now)
	{
		const FReceiverStats& Stats = State.Stats;
		const std::optional<double> Rate = Stats.RecentRate(Now);
		// A gap needs two datagrams, a spread of gaps two gaps.
		const bool bGaps = Stats.Total() >= 2;
		const bool bJitter = Stats.Total() >= 3;
		FJson Brake = nullptr;
		if (State.Brake)
		{
			Brake = KindName(*State.Brake);
		}
		return FJson{
			{"datagrams", Stats.Total()},
			{"motion_count", Stats.MotionCount()},
			{"brake_count", Stats.BrakeCount()},
			{"malformed_count", Stats.MalformedCount()},
			// Counted over every datagram, not only those a frame happened to show.
			{"unreachable_count", Rig.Limits ? FJson(Envelope.UnreachableTotal) : FJson(nullptr)},
			{"too_fast_count", State.Speed ? FJson(State.Speed->TooFastCount()) : FJson(nullptr)},
			{"too_sharp_count", State.Speed ? FJson(State.Speed->TooSharpCount()) : FJson(nullptr)},
			{"last_malformed", State.LastMalformed ? FJson(*State.LastMalformed) : FJson(nullptr)},
			{"rate_hz", Rate ? FJson(*Rate) : FJson(nullptr)},
			{"rate_window_s", FReceiverStats::RateWindow.count()},
			// Between two datagrams, as the summary counts it; the silence since the last is since_last_ms.
			{"jitter_ms", bJitter ? FJson(Stats.JitterMilliseconds()) : FJson(nullptr)},
			{"longest_gap_ms", bGaps ? FJson(Stats.LongestGapMilliseconds()) : FJson(nullptr)},
			{"since_last_ms", Stats.Total() == 0 ? FJson(nullptr) : FJson(Stats.SilenceMilliseconds(Now))},
			// What the page stamps its samples against: the arrivals, not when it heard of them.
			{"clock_ms", ClockMilliseconds(Now)},
			{"sender", State.LastSender},
			{"brake", Brake},
			{"motion", State.LastMotion ? Motion(Rig, Kinematics, *State.LastMotion) : FJson(nullptr)},
			{"since_frame", EnvelopeJson(Rig, Envelope)},
		}
			.dump(-1, ' ', false, FJson::error_handler_t::replace);
	}
}
