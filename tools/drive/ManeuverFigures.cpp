/*
 * Gathers a dry run's figures while it plays, then writes them as sentences or CSV. Each step
 * given to Add is used at once for the stroke ends and the return after a force, and also joins a
 * window of three rows, whose middle row gives the false cues and tilt rates. Figures settles
 * whatever is still open on a copy, and DescribeFigures and FiguresCsv format that result. Steps
 * must come in order and one tick apart, since durations and rates are worked out from
 * TickSeconds.
 */
#include "ManeuverFigures.h"

#include "Cue.h"
#include "EngineVectors.h"
#include "RiderForce.h"
#include "VelomarMotionFilters.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Velomar
{
	namespace
	{
		// The axes each force drives, in GameInputs' order: forward move.X and the pitch,
		// right move.Y and the roll, up move.Z.
		constexpr std::array<std::array<int, 2>, 3> Driven{{{0, 4}, {1, 3}, {2, -1}}};
		// Slot 0 of the tilt figures is input 4, the pitch, and slot 1 is input 3, the roll. The
		// watch and both writers go through this table, so they stay in step if it changes.
		constexpr std::array<std::size_t, 2> TiltAxes{4, 3};

		std::array<double, 6> Channels(const FPose& Pose)
		{
			return Components(FromEngine(Pose.Move), FromEngine(Pose.Rotate));
		}

		// The vehicle's force less gravity on up, as the cue takes it.
		std::array<double, 3> VehicleForce(const FMotionSample& Vehicle)
		{
			return {Vehicle.Move.X, Vehicle.Move.Y, Vehicle.Move.Z - VelomarMotion::Gravity};
		}

		std::string Seconds(double Value)
		{
			return fmt::format("{:.2f} s", Value);
		}
	}

	FManeuverWatch::FManeuverWatch(const FGameLimits& InLimits, double InTickSeconds, double RecordingSeconds)
		: Limits(Components(InLimits.Position, InLimits.Rotation))
		, TickSeconds(InTickSeconds)
	{
		Counted.RecordingSeconds = RecordingSeconds;
	}

	void FManeuverWatch::Add(double Seconds, const FMotionSample& Vehicle, const FPose& Sent)
	{
		// A step exactly at the recording's end still counts. Later ones leave LastSeconds alone,
		// so it stays the time of the last counted row.
		if (Seconds > Counted.RecordingSeconds)
		{
			return;
		}
		LastSeconds = Seconds;
		const std::array<double, 6> Pose = Channels(Sent);
		for (std::size_t Axis = 0; Axis < 6; ++Axis)
		{
			// Each step at the end adds one whole tick: 25 steps of 0.02 s make 0.5 s. The test
			// for a limit above 0 matters because an axis with no travel would otherwise meet 0 >=
			// 0 on every step.
			Counted.StrokeEndSeconds[Axis] += Limits[Axis] > 0.0 && std::fabs(Pose[Axis]) >= StrokeEndFraction * Limits[Axis] ? TickSeconds : 0.0;
		}
		const std::array<double, 3> Force = VehicleForce(Vehicle);
		for (std::size_t Axis = 0; Axis < 3; ++Axis)
		{
			FollowForce(Axis, Seconds, Force[Axis], Pose);
		}
		Recent.push_back({Seconds, Vehicle, Sent});
		if (Recent.size() == 3)
		{
			// The first and last rows of a recording have a neighbour on one side only, so they
			// are not judged themselves. Dropping the oldest row afterwards leaves two waiting for
			// the next.
			AddMiddle(Recent[0], Recent[1], Recent[2]);
			Recent.erase(Recent.begin());
		}
	}

	// A sustained force's end, and the last time after it that an axis it drives was away from neutral.
	void FManeuverWatch::FollowForce(std::size_t Force, double Seconds, double Vehicle, const std::array<double, 6>& Pose)
	{
		// Two thresholds keep a wavering force in one piece: it starts at 0.5 and ends below 0.1,
		// and in between nothing changes. With 0.6 at 1 s, 0.3 at 2 s and 0.05 at 2.5 s, it lasted
		// 1.5 s and ended at 2.5 s. Only the magnitude counts, so a change of sign that skips the
		// low band does not end it.
		const double Magnitude = std::fabs(Vehicle);
		if (Magnitude >= SustainedForce && !SustainedSince[Force])
		{
			SustainedSince[Force] = Seconds;
		}
		else if (Magnitude < FeltForce && SustainedSince[Force])
		{
			if (Seconds - *SustainedSince[Force] >= SustainedSeconds)
			{
				// A later sustained force replaces an earlier one, so the figure is for the last
				// that ended. The old time outside has to go with it, or it would be measured
				// against the new end.
				Counted.Return[Force] = FReturnTime{Seconds, std::nullopt};
				LastOutside[Force].reset();
			}
			SustainedSince[Force].reset();
		}
		// Not an else of the above: the step that ends the force has its own pose looked at too.
		if (!Counted.Return[Force])
		{
			return;
		}
		for (const int Axis : Driven[Force])
		{
			// -1 marks a force with no second axis, and must be ruled out before the cast to an
			// index. The time is overwritten on each step outside, so a platform that comes back
			// and swings out again is only back after the last swing.
			if (Axis >= 0 && std::fabs(Pose[static_cast<std::size_t>(Axis)]) > BackFraction * Limits[static_cast<std::size_t>(Axis)])
			{
				LastOutside[Force] = Seconds;
			}
		}
	}

	void FManeuverWatch::AddMiddle(const FRow& Before, const FRow& At, const FRow& After)
	{
		// The rider's force at a row is worked out from the poses on both sides of it, so it is
		// compared with the vehicle's force at the middle row.
		const FRiderForce Felt = RiderForceAt(Before.Sent, At.Sent, After.Sent, TickSeconds);
		// Gravity comes off up here as it does in VehicleForce; otherwise its constant pull would
		// hide an opposite sign.
		const std::array<double, 3> Rider{Felt.Forward, Felt.Right, Felt.Up - VelomarMotion::Gravity};
		const std::array<double, 3> Vehicle = VehicleForce(At.Vehicle);
		for (std::size_t Axis = 0; Axis < 3; ++Axis)
		{
			// A rider at -0.3 against a vehicle at +0.5 is a false cue; at -0.05 it is too weak to
			// be felt and is not.
			const bool bFalse = std::fabs(Rider[Axis]) > FeltForce && std::fabs(Vehicle[Axis]) > FeltForce && (Rider[Axis] > 0.0) != (Vehicle[Axis] > 0.0);
			std::optional<FFalseCue>& Open = OpenFalseCue[Axis];
			if (bFalse && !Open)
			{
				Open = FFalseCue{Rider[Axis], Vehicle[Axis], At.Seconds, At.Seconds, 0.0};
			}
			else if (bFalse && std::fabs(Rider[Axis]) > std::fabs(Open->Felt))
			{
				// The vehicle's force is taken at the rider's peak, not at its own largest, so the
				// two reported numbers belong to the same moment. From stays at the episode's
				// start.
				Open->Felt = Rider[Axis];
				Open->Vehicle = Vehicle[Axis];
				Open->PeakAt = At.Seconds;
			}
			else if (!bFalse && Open)
			{
				CloseEpisode(Open, Counted.LargestFalseCue[Axis], At.Seconds);
			}
		}
		const std::array<double, 6> From = Channels(Before.Sent);
		const std::array<double, 6> To = Channels(After.Sent);
		for (std::size_t Tilt = 0; Tilt < TiltAxes.size(); ++Tilt)
		{
			// The outer rows are two ticks apart: 1.0 to 1.2 deg with a 0.02 s tick is 0.2 / 0.04
			// = 5 deg/s, which is over 3 and adds one tick.
			const double Rate = std::fabs(To[TiltAxes[Tilt]] - From[TiltAxes[Tilt]]) / (2.0 * TickSeconds);
			Counted.LargestTiltRate[Tilt] = std::max(Counted.LargestTiltRate[Tilt], Rate);
			Counted.TiltRateAboveSeconds[Tilt] += Rate > FeltTiltRate ? TickSeconds : 0.0;
		}
	}

	// Open must hold an episode. Size decides, not length, and the earlier of two equal ones
	// stays.
	void FManeuverWatch::CloseEpisode(std::optional<FFalseCue>& Open, std::optional<FFalseCue>& Largest, double EndSeconds)
	{
		Open->Seconds = EndSeconds - Open->From;
		if (!Largest || std::fabs(Open->Felt) > std::fabs(Largest->Felt))
		{
			Largest = Open;
		}
		Open.reset();
	}

	FManeuverFigures FManeuverWatch::Figures() const
	{
		FManeuverFigures Result = Counted;
		for (std::size_t Axis = 0; Axis < 3; ++Axis)
		{
			// A copy of the episode is closed into Result, so the watch can go on taking steps
			// afterwards.
			std::optional<FFalseCue> Open = OpenFalseCue[Axis];
			if (Open)
			{
				CloseEpisode(Open, Result.LargestFalseCue[Axis], LastSeconds);
			}
			// An axis outside on the very last row was not seen to come back, so Seconds stays
			// empty.
			if (Result.Return[Axis] && !(LastOutside[Axis] && *LastOutside[Axis] >= LastSeconds))
			{
				// Back is one tick after the last row outside: a force ended at 10.00 s and last
				// outside at 12.38 s with a 0.02 s tick gives 2.40 s. Not outside at all since the
				// end gives 0.
				Result.Return[Axis]->Seconds = LastOutside[Axis] ? *LastOutside[Axis] + TickSeconds - Result.Return[Axis]->ForceEnded : 0.0;
			}
		}
		return Result;
	}

	std::vector<std::string> DescribeFigures(const FManeuverFigures& Figures)
	{
		std::vector<std::string> Lines{fmt::format("maneuver figures over the recording's {:.2f} s, from the poses the guard sent (the rider's force "
												   "worked out from them: the seat's acceleration and gravity through the tilt):",
			Figures.RecordingSeconds)};
		std::string Ends;
		for (std::size_t Axis = 0; Axis < 6; ++Axis)
		{
			if (Figures.StrokeEndSeconds[Axis] > 0.0)
			{
				Ends += fmt::format("{}{} {}", Ends.empty() ? "" : ", ", GameInputs[Axis].Name, Seconds(Figures.StrokeEndSeconds[Axis]));
			}
		}
		Lines.push_back(fmt::format("  at a stroke's end ({:g} % of its limit or more): {}", StrokeEndFraction * 100.0, Ends.empty() ? "never" : Ends));
		// A force with no false cue ranks as -1, below any magnitude, so the winner is empty only
		// when all three are.
		const auto Largest = std::max_element(Figures.LargestFalseCue.begin(), Figures.LargestFalseCue.end(), [](const auto& A, const auto& B) {
			return (A ? std::fabs(A->Felt) : -1.0) < (B ? std::fabs(B->Felt) : -1.0);
		});
		const std::string FalseCue = fmt::format("  largest false cue (a felt force against the vehicle's, both beyond {:g} m/s²): ", FeltForce);
		if (*Largest)
		{
			const FFalseCue& Cue = **Largest;
			Lines.push_back(FalseCue + fmt::format("{} felt {:+.2f} m/s² while the vehicle's was {:+.2f}, from {} for {}, largest at {}",
										   RecordingInputs[static_cast<std::size_t>(Largest - Figures.LargestFalseCue.begin())].Name, Cue.Felt, Cue.Vehicle,
										   Seconds(Cue.From), Seconds(Cue.Seconds), Seconds(Cue.PeakAt)));
		}
		else
		{
			Lines.push_back(FalseCue + "none");
		}
		std::string Tilts;
		for (std::size_t Tilt = 0; Tilt < TiltAxes.size(); ++Tilt)
		{
			Tilts += fmt::format("{}{} {} (fastest {:.2f} deg/s)", Tilt == 0 ? "" : ", ", GameInputs[TiltAxes[Tilt]].Name, Seconds(Figures.TiltRateAboveSeconds[Tilt]),
				Figures.LargestTiltRate[Tilt]);
		}
		Lines.push_back(fmt::format("  tilting faster than {:g} deg/s (a rider may feel it as rotation): {}", FeltTiltRate, Tilts));
		std::string Returns;
		for (std::size_t Force = 0; Force < 3; ++Force)
		{
			// Two levels of absence differ: no entry means no sustained force ended, while an
			// entry without Seconds means the platform was still out.
			if (const std::optional<FReturnTime>& Return = Figures.Return[Force])
			{
				Returns += fmt::format("{}{} ended at {}, {}", Returns.empty() ? "" : "; ", RecordingInputs[Force].Name, Seconds(Return->ForceEnded),
					Return->Seconds ? "back " + Seconds(*Return->Seconds) + " later" : std::string("not back by the recording's end"));
			}
		}
		Lines.push_back(fmt::format("  back within {:g} % of the limits after a sustained force ({:g} m/s² for {:g} s or more): {}", BackFraction * 100.0,
			SustainedForce, SustainedSeconds, Returns.empty() ? "no sustained force" : Returns));
		return Lines;
	}

	std::string FiguresCsv(const FManeuverFigures& Figures)
	{
		// The rows are the same for every run, with empty cells where there is no figure, so files
		// from different runs line up.
		std::string Out = std::string(FiguresCsvHeader) + "\n";
		for (std::size_t Axis = 0; Axis < 6; ++Axis)
		{
			Out += fmt::format("stroke_end,{},{:.3f},s,,\n", GameInputs[Axis].Name, Figures.StrokeEndSeconds[Axis]);
		}
		for (std::size_t Force = 0; Force < 3; ++Force)
		{
			const std::optional<FFalseCue>& Cue = Figures.LargestFalseCue[Force];
			Out += Cue ? fmt::format("false_cue,{},{:.3f},m/s^2,{:.3f},{:.3f}\n", RecordingInputs[Force].Name, Cue->Felt, Cue->From, Cue->Seconds)
					   : fmt::format("false_cue,{},,m/s^2,,\n", RecordingInputs[Force].Name);
		}
		for (std::size_t Tilt = 0; Tilt < TiltAxes.size(); ++Tilt)
		{
			// The threshold is part of the figure's name, here tilt_rate_above_3_deg_s, so
			// changing FeltTiltRate renames the row.
			Out += fmt::format("tilt_rate_above_{:g}_deg_s,{},{:.3f},s,,\n", FeltTiltRate, GameInputs[TiltAxes[Tilt]].Name, Figures.TiltRateAboveSeconds[Tilt]);
			Out += fmt::format("fastest_tilt,{},{:.3f},deg/s,,\n", GameInputs[TiltAxes[Tilt]].Name, Figures.LargestTiltRate[Tilt]);
		}
		for (std::size_t Force = 0; Force < 3; ++Force)
		{
			const std::optional<FReturnTime>& Return = Figures.Return[Force];
			// from_s holds the time the force ended, filled in even when the platform was not back
			// and value is empty.
			Out += fmt::format("return_time,{},{},s,{},\n", RecordingInputs[Force].Name, Return && Return->Seconds ? fmt::format("{:.3f}", *Return->Seconds) : "",
				Return ? fmt::format("{:.3f}", Return->ForceEnded) : "");
		}
		return Out;
	}
}
