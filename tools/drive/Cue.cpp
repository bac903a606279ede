/*
 * Plays a recording tick by tick through the cue and then the guard, and either sends each guarded
 * pose to the rig or writes it as a CSV row. Both routes build the same FCueChain from the same
 * preset, so a dry run shows the cueing that a live run uses. They differ in time: the dry run
 * steps cue and guard by a fixed tick, while the live run gives the guard real elapsed time. When
 * the recording ends, either route asks the chain to park and keeps stepping it until the wait is
 * over.
 */
#include "Cue.h"

#include "AxisCommand.h"
#include "CuePlot.h"
#include "CuePresets.h"
#include "EngineVectors.h"
#include "ExitCodes.h"
#include "InputFile.h"
#include "ManeuverFigures.h"
#include "UDPSender.h"
#include "UserError.h"
#include "UserText.h"
#include "VelomarMotion.h"
#include "VelomarRigModel.h"

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

namespace Velomar
{
	namespace
	{
		struct FCueStep
		{
			FPose Asked; // by the cue
			FPose Sent;	 // by the guard
		};

		// The recording through the cue and the guard, one tick at a time, as a game's Tick would.
		class FCueChain
		{
		public:
			// The guard takes its settings before it is engaged, and both happen before the first
			// Step can run.
			FCueChain(const FVelomarCueingParameters& Cueing, const FSenderOptions& Sender)
			{
				Cue.Parameters = Cueing;
				ConfigureGuard(Guard, Sender);
				Guard.Engage();
			}

			// The cue takes the recording's time, as a game's own delta; the guard the time the
			// platform had, which on the rig is the real time (FRealTimeSteps).
			FCueStep Step(const FMotionSample& Vehicle, double CueSeconds, double GuardSeconds)
			{
				FCueStep Result;
				// The cue fills Asked first, because the guard reads it on the next line. Both
				// poses are kept so that the plot can show where they part.
				Cue.Step(ToEngine(Vehicle.Move), ToEngine(Vehicle.Rotate), CueSeconds, Result.Asked.Move, Result.Asked.Rotate);
				Guard.Step(Result.Asked.Move, Result.Asked.Rotate, GuardSeconds, Result.Sent.Move, Result.Sent.Rotate);
				return Result;
			}

			FRealTimeSteps RealTimeSteps(double RateHz, FPacer::FClock::time_point Start) { return FRealTimeSteps(Guard, RateHz, Start); }

			// Starts the parking but moves nothing itself: the caller goes on calling Step, and
			// reports each step to the returned wait until IsWaiting turns false.
			FParkWait Park()
			{
				Guard.Park();
				return FParkWait(Guard);
			}

		private:
			FVelomarMotionCue Cue;
			FVelomarMotionGuard Guard;
		};

		// Each leg's length and whether the pose is within reach, for the dry run's rows.
		std::string LegColumns(const std::optional<FVelomarRigModel>& Rig, const FPose& Pose)
		{
			// Without a workspace the header has no leg columns either, so an empty string keeps
			// the rows in line with it.
			if (!Rig)
			{
				return "";
			}
			double Lengths[6];
			Rig->LegLengths(Pose.Move, Pose.Rotate, Lengths);
			// A tightest margin of exactly 0 still counts as reachable and is written as 1.
			return fmt::format(",{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{}", Lengths[0], Lengths[1], Lengths[2], Lengths[3], Lengths[4], Lengths[5],
				Rig->TightestMargin(Pose.Move, Pose.Rotate) >= 0.0 ? 1 : 0);
		}

		FVelomarCueingParameters CueingFor(const FCueOptions& Options, const FSenderOptions& Sender)
		{
			const FVelomarCueingParameters Preset = CueingPreset(Options.Preset);
			return Options.bFit ? FittedToLimits(Preset, Sender.Limits) : Preset;
		}

		void ReportWriteFailure(const std::string& Path, std::ostream& Err)
		{
			Err << "velomar-drive: writing " << Printable(Path) << " failed: check the folder exists, is writable and has room\n";
		}

		// Flushes before testing the stream, so that an error held back by buffering is seen here.
		// A file that could not be opened fails the same test.
		bool WriteText(const std::string& Text, const std::string& Path, std::ostream& Err)
		{
			std::ofstream File(Path, std::ios::trunc);
			File << Text;
			File.flush();
			if (!File)
			{
				ReportWriteFailure(Path, Err);
			}
			return static_cast<bool>(File);
		}

		bool WritePlot(const FCuePlot& Plot, const std::string& Path, std::ostream& Err)
		{
			// Any name that does not ask for HTML gets SVG, including one whose format is not
			// recognised.
			return WriteText(PlotFormatFor(Path) == EPlotFormat::Html ? Plot.Html() : Plot.Svg(), Path, Err);
		}

		// Before anything is written: an output on top of the recording, or of the other output,
		// would destroy what the run reads or writes.
		void RefuseOverwriting(const FCueOptions& Options)
		{
			// Throws, so the first clash found ends the run. DryRunPath must be set before this
			// function is called, as it is dereferenced unchecked below.
			const auto Refuse = [](const char* Option, const std::string& Path, const char* What) {
				throw FUserError(fmt::format("{} {} is {}, which writing it would destroy: name another file", Option, Printable(Path), What));
			};
			if (IsSameFile(Options.Recording, *Options.DryRunPath))
			{
				Refuse("--dry-run", *Options.DryRunPath, "the recording itself");
			}
			if (Options.PlotPath && IsSameFile(Options.Recording, *Options.PlotPath))
			{
				Refuse("--plot", *Options.PlotPath, "the recording itself");
			}
			if (Options.PlotPath && IsSameFile(*Options.DryRunPath, *Options.PlotPath))
			{
				Refuse("--plot", *Options.PlotPath, "the --dry-run file");
			}
			if (Options.FiguresPath)
			{
				for (const auto& [Path, What] : {std::pair{std::optional<std::string>(Options.Recording), "the recording itself"},
						 std::pair{Options.DryRunPath, "the --dry-run file"}, std::pair{Options.PlotPath, "the --plot file"}})
				{
					// Outputs that were not asked for are empty optionals and are skipped.
					if (Path && IsSameFile(*Path, *Options.FiguresPath))
					{
						Refuse("--figures", *Options.FiguresPath, What);
					}
				}
			}
		}

		int DryRun(const FProfile& Recording, const FCueOptions& Options, const FSenderOptions& Sender, double RateHz, std::ostream& Out,
			std::ostream& Err, const std::atomic<bool>& Stop)
		{
			// Has to come before the stream below, which empties its file on opening.
			RefuseOverwriting(Options);
			std::ofstream File(*Options.DryRunPath, std::ios::trunc);
			const std::optional<FVelomarRigModel> Rig = Sender.Workspace ? std::optional<FVelomarRigModel>(*Sender.Workspace) : std::nullopt;
			File << "time_s,move_x_mm,move_y_mm,move_z_mm,rotate_x_deg,rotate_y_deg,rotate_z_deg"
				 << (Rig ? ",leg1_mm,leg2_mm,leg3_mm,leg4_mm,leg5_mm,leg6_mm,reachable" : "") << "\n";
			FCueChain Chain(CueingFor(Options, Sender), Sender);
			const double Tick = 1.0 / RateHz;
			std::optional<FCuePlot> Plot;
			if (Options.PlotPath)
			{
				Plot.emplace(Recording.Duration(), Tick, Sender.Limits,
					fmt::format("velomar-drive cue {}: preset {}{}, {} Hz", std::filesystem::path(Options.Recording).filename().string(), Options.Preset,
						Options.bFit ? " fitted to the limits" : "", RateHz));
			}
			FManeuverWatch Maneuver(Sender.Limits, Tick, Recording.Duration());
			std::uint64_t Rows = 0;
			std::optional<FParkWait> Parking;
			bool bStopped = false;
			// Ends on a write failure, a finished park or a stop, tested in that order. Stop is
			// read last, so a run whose park has finished is not reported as stopped. A stop ends
			// the rows at once, without parking, since no rig has to be eased back.
			for (std::uint64_t Step = 0; File && !(Parking && !Parking->IsWaiting()) && !(bStopped = Stop.load()); ++Step)
			{
				// Multiplied out from the step number rather than summed, so rounding does not
				// build up over a long recording.
				const double Seconds = static_cast<double>(Step) * Tick;
				// Parking starts on the first tick at or past the end: at 100 Hz, a recording of
				// 2.505 s parks from the row at 2.51 s.
				if (!Parking && Seconds >= Recording.Duration())
				{
					Parking.emplace(Chain.Park());
				}
				const FMotionSample Vehicle = Recording.Sample(Seconds);
				// A dry run steps the guard by the recording's time too: nothing waits for it.
				const double Delta = Step == 0 ? 0.0 : Tick;
				const FCueStep Poses = Chain.Step(Vehicle, Delta, Delta);
				if (Parking)
				{
					// Told only after the chain has stepped, so that the wait judges the guard as
					// this step left it.
					Parking->Stepped(FGuardStep{Delta, false});
				}
				const FPose& Pose = Poses.Sent;
				Maneuver.Add(Seconds, Vehicle, Pose);
				if (Plot)
				{
					Plot->Add(Seconds, Vehicle, Poses.Asked, Pose);
				}
				File << fmt::format("{:.4f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f}", Seconds, Pose.Move.X, Pose.Move.Y, Pose.Move.Z, Pose.Rotate.X,
					Pose.Rotate.Y, Pose.Rotate.Z)
					 << LegColumns(Rig, Pose) << "\n";
				++Rows;
			}
			File.flush();
			if (!File)
			{
				ReportWriteFailure(*Options.DryRunPath, Err);
				return ExitCode::WorkFailed;
			}
			// Made once, so that the lines under the picture and those printed at the end are the
			// same.
			const std::vector<std::string> Figures = DescribeFigures(Maneuver.Figures());
			if (Plot)
			{
				Plot->SetFigures(Figures);
				if (!WritePlot(*Plot, *Options.PlotPath, Err))
				{
					return ExitCode::WorkFailed;
				}
			}
			if (Options.FiguresPath && !WriteText(FiguresCsv(Maneuver.Figures()), *Options.FiguresPath, Err))
			{
				return ExitCode::WorkFailed;
			}
			Out << "dry run: " << Rows << " poses at " << RateHz << " Hz written to " << Printable(*Options.DryRunPath)
				<< (Plot ? " and pictured in " + Printable(*Options.PlotPath) : std::string()) << "; nothing was sent"
				<< (Options.FiguresPath ? "; its figures in " + Printable(*Options.FiguresPath) : std::string())
				<< (bStopped ? " (stopped by a signal before the end)" : "") << "\n";
			if (Options.bFit)
			{
				Out << DescribeFit(CueingPreset(Options.Preset), CueingFor(Options, Sender)) << "\n";
			}
			for (const std::string& Line : Figures)
			{
				Out << Line << "\n";
			}
			// Checked before the stop, so an overdue park returns a failure even if a signal came
			// too.
			if (Parking && Parking->IsOverdue())
			{
				Parking->ReportOverdue(Err, "the dry run stopped there, its last poses away from neutral");
				return ExitCode::WorkFailed;
			}
			return bStopped ? ExitCode::Interrupted : ExitCode::Done;
		}
	}

	int RunCue(const FProfile& Recording, const FSenderOptions& Sender, double RateHz, const FCueOptions& Options, std::ostream& Out,
		std::ostream& Err, const std::atomic<bool>& Stop)
	{
		if (Options.DryRunPath)
		{
			// A dry run returns before StartSender is reached, so it sets the limits itself and
			// opens no connection.
			ApplyLimits(Sender.Limits);
			return DryRun(Recording, Options, Sender, RateHz, Out, Err, Stop);
		}
		if (!StartSender(Sender, Err))
		{
			return ExitCode::WorkFailed;
		}
		FCueChain Chain(CueingFor(Options, Sender), Sender);
		const FDriveClock& Clock = Sender.Clock;
		// One start time serves the pacer, the guard's time steps and the closing report, so that
		// they all count from the same moment.
		const FPacer::FClock::time_point Start = Clock.Now();
		FPacer Pacer(Start, RateHz);
		FRealTimeSteps Steps = Chain.RealTimeSteps(RateHz, Start);
		std::uint64_t Failed = 0;
		bool bStopped = false;
		std::optional<FParkWait> Parking;
		double Previous = 0.0;
		// The loop header does not advance Tick: Pacer.Complete below returns the next one.
		for (std::uint64_t Tick = 0;;)
		{
			Clock.SleepUntil(Pacer.Deadline(Tick));
			const double Seconds = Pacer.TickSeconds(Tick);
			// Once true it stays true. A signal that arrives during the park is still reported,
			// but does not start the park again.
			bStopped = bStopped || Stop.load();
			if (!Parking && (bStopped || Seconds >= Recording.Duration()))
			{
				// However the run ends, the guard eases the rig back to neutral first.
				Parking.emplace(Chain.Park());
			}
			const FGuardStep Step = Steps.Before(Clock.Now());
			// The cue gets the recording time since the previous pose, whatever the gap: from 0.10
			// s to 0.13 s it is stepped by 0.03 s.
			const FPose Pose = Chain.Step(Recording.Sample(Seconds), Seconds - Previous, Step.Seconds).Sent;
			Previous = Seconds;
			// A failed send is only counted. The run goes on, so the guard still gets to park.
			Failed += UAxisCommand::SendMotion(Pose.Move, Pose.Rotate) ? 0 : 1;
			// Counted before the loop may end on it: the last datagram went out too.
			Tick = Pacer.Complete(Tick, Clock.Now());
			if (Parking)
			{
				Parking->Stepped(Step);
				if (!Parking->IsWaiting())
				{
					break;
				}
			}
		}
		UUDPSender::CloseUDPSender();
		// Parking is set by now, as the only way out of the loop lies inside its check.
		return FinishRun(Pacer, Failed, Start, Clock.Now(), RateHz, bStopped, *Parking, Out, Err);
	}
}
