/*
 * Registers the omct subcommand and, when it is chosen, turns its options into a setup, runs the
 * sweep and writes the results. Parsing catches a bad preset, scale or plot name; the callback
 * then refuses clashing files and bad limits before the sweep starts. The table is printed first,
 * then the CSV is written, then the plot, which needs a second sweep in the other configuration.
 * Bad input is thrown as FUserError, while a file that cannot be written sets Result to
 * WorkFailed.
 */
#include "OmctCommand.h"

#include "BodePlot.h"
#include "CommandLineChecks.h"
#include "CuePlot.h"
#include "CuePresets.h"
#include "DriveSession.h"
#include "ExitCodes.h"
#include "InputFile.h"
#include "Omct.h"
#include "UdpReceiver.h"
#include "UserText.h"

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Velomar
{
	namespace
	{
		struct FOmctOptions
		{
			std::string Preset = "moderate";
			std::optional<std::string> ParametersPath;
			// Kept as typed so that the report and the plot title can quote it; the callback
			// parses it.
			std::string Limits = "100,100,50,10,10,20";
			bool bCueOnly = false;
			bool bFit = false;
			double AmplitudeScale = 1.0;
			std::optional<std::string> CsvPath;
			std::optional<std::string> PlotPath;
		};

		bool WriteFile(const std::string& Path, const std::string& Text, std::ostream& Err)
		{
			// An existing file is emptied on opening, which is why RefuseOverwriting has to run
			// first.
			std::ofstream File(Path, std::ios::trunc);
			File << Text;
			// Flushed before the check: a full disk may show only when the buffer is written out.
			// A file that failed to open is caught by the same check.
			File.flush();
			if (!File)
			{
				Err << "velomar-drive: writing " << Printable(Path) << " failed: check the folder exists, is writable and has room\n";
			}
			return static_cast<bool>(File);
		}

		std::string Configuration(bool bCueOnly)
		{
			return bCueOnly ? "cue alone" : "cue and guard";
		}

		std::string Cueing(const FOmctOptions& Options)
		{
			// A parameters path wins over Preset, which holds its default even when the option was
			// not given.
			return (Options.ParametersPath ? Printable(*Options.ParametersPath) : Options.Preset + " preset") + (Options.bFit ? " fitted to the limits" : "");
		}

		std::string Describe(const FOmctOptions& Options)
		{
			return fmt::format("{}, {}, limits {}, amplitudes x{:g}", Cueing(Options), Configuration(Options.bCueOnly), Printable(Options.Limits),
				Options.AmplitudeScale);
		}

		// Before anything runs: an output on top of the parameters or of the other output would
		// destroy what the run reads or writes.
		void RefuseOverwriting(const FOmctOptions& Options)
		{
			const auto Refuse = [](const char* Option, const std::string& Path, const char* What) {
				throw FUserError(fmt::format("{} {} is {}, which writing it would destroy: name another file", Option, Printable(Path), What));
			};
			// Only a parameters file needs guarding here; a preset is chosen by name and no path
			// is given for it.
			for (const auto& [Option, Path] : {std::pair{"--csv", Options.CsvPath}, std::pair{"--plot", Options.PlotPath}})
			{
				if (Path && Options.ParametersPath && IsSameFile(*Options.ParametersPath, *Path))
				{
					Refuse(Option, *Path, "the cueing parameters");
				}
			}
			// The CSV is written first, so a plot to the same file would replace it.
			if (Options.CsvPath && Options.PlotPath && IsSameFile(*Options.CsvPath, *Options.PlotPath))
			{
				Refuse("--plot", *Options.PlotPath, "the --csv file");
			}
		}

		void PrintRows(const std::vector<FOmctRow>& Rows, std::ostream& Out)
		{
			// The column widths here and in the row format below must change together, or the
			// headings drift off their figures.
			Out << fmt::format("{:<20} {:>8} {:>10} {:>6} {:>10} {:>9}  {}\n", "test", "rad/s", "amplitude", "unit", "gain", "phase deg", "guard");
			for (const FOmctRow& Row : Rows)
			{
				Out << fmt::format("{:<20} {:>8g} {:>10g} {:>6} {:>10.4g} {:>9.1f}  {}\n", Row.Test->Name, Row.Frequency, Row.Amplitude, Row.Test->Unit, Row.Gain,
					Row.PhaseDegrees, Row.bGuardLimited ? "held back" : "");
			}
		}
	}

	// Out, Err, Stop and Result are captured by reference and used when the command line is
	// parsed, after this function has returned, so they must still exist then.
	void AddOmctCommand(CLI::App& App, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop, bool bErrIsTerminal, int& Result)
	{
		CLI::App* const Command = App.add_subcommand("omct",
			"the objective motion cueing test: the plug-in's cue (and guard) driven with sines, test by test, and the gain and phase of what "
			"reaches the rider; in process, nothing is sent");
		// Shared because the parser writes into these fields and the callback reads them after
		// this function returns; the callback's copy keeps them alive.
		const auto Options = std::make_shared<FOmctOptions>();
		// A check returns an empty string to accept and a message to refuse. The option is kept in
		// Preset so that --parameters can exclude it.
		CLI::Option* const Preset = Command->add_option("--preset", Options->Preset, CueingPresetNames())->capture_default_str()->check(
			[](const std::string& Name) { return IsCueingPreset(Name) ? std::string() : "the preset is " + CueingPresetNames(); });
		Command->add_option("--parameters", Options->ParametersPath, "cueing parameters of one's own: a JSON object of FVelomarCueingParameters' fields")
			->excludes(Preset);
		Command->add_option("--limits", Options->Limits, "PX,PY,PZ,RX,RY,RZ: the rig's position limits (mm) and rotation limits (deg)")->capture_default_str();
		Command->add_flag("--cue-only", Options->bCueOnly, "the cue alone, without the motion guard");
		Command->add_flag("--fit", Options->bFit, "the cueing fitted to --limits, as the plug-in's FitCueingToLimits fits it");
		// The lower bound also keeps the amplitude off zero, by which the gain could not be
		// divided.
		Command->add_option("--amplitude-scale", Options->AmplitudeScale, "every sine's amplitude times K, 0.01 to 100, to try beyond the linear range")
			->capture_default_str()
			->check(FiniteNumber())
			->check(Between(0.01, 100.0, "the scale is"));
		Command->add_option("--csv", Options->CsvPath, std::string("write the rows to this CSV file: ") + OmctCsvHeader);
		Command
			->add_option("--plot", Options->PlotPath,
				"draw each test's gain and phase, the cue and guard beside the cue alone, to FILE.svg or FILE.html")
			->check([](const std::string& Path) {
				// Checked while parsing, so a name with no known format fails at once and not
				// after the sweeps.
				return PlotFormatFor(Path) ? std::string() : "the plot is written as SVG or HTML: name it FILE.svg or FILE.html";
			});
		Command->callback([Options, &Out, &Err, &Stop, bErrIsTerminal, &Result] {
			// Held to the end of the callback, so the session spans loading, sweeping and writing.
			const FDriveSession Session(Err, bErrIsTerminal);
			RefuseOverwriting(*Options);
			// Empty when the text is not six usable numbers; checked before Limits is dereferenced
			// below.
			const std::optional<FGameLimits> Limits = ParseLimits(Options->Limits);
			if (!Limits)
			{
				throw FUserError("--limits takes six numbers PX,PY,PZ,RX,RY,RZ, for example 100,100,50,10,10,20");
			}
			// Setup.Guard keeps its defaults: this command has no option that changes the guard's
			// parameters.
			FOmctSetup Setup;
			// Given is kept apart from Setup.Cueing so that DescribeFit can set the fitted
			// parameters against the originals.
			const FVelomarCueingParameters Given = Options->ParametersPath ? LoadCueingParameters(*Options->ParametersPath, Stop) : CueingPreset(Options->Preset);
			Setup.Cueing = Options->bFit ? FittedToLimits(Given, *Limits) : Given;
			Setup.Limits = *Limits;
			Setup.bCueOnly = Options->bCueOnly;
			Setup.AmplitudeScale = Options->AmplitudeScale;
			const std::vector<FOmctRow> Rows = RunOmct(Setup);
			Out << fmt::format("omct: {}; each sine is stepped at {:g} Hz for {:g} s or {} periods, whichever is longer, in whole periods, then {} periods "
							   "are fitted; gain is rider over vehicle (degrees, m/s^2; a rate's test against the vehicle's angle), phase in degrees, "
							   "positive ahead\n",
				Describe(*Options), OmctTickRate, OmctSettleSeconds, OmctSkippedPeriods, OmctFittedPeriods);
			if (Options->bFit)
			{
				Out << DescribeFit(Given, Setup.Cueing) << "\n";
			}
			PrintRows(Rows, Out);
			// Written after the table, so a failed write still leaves the figures on Out.
			// Returning here also spares the plot's second sweep.
			if (Options->CsvPath && !WriteFile(*Options->CsvPath, OmctCsv(Rows), Err))
			{
				Result = ExitCode::WorkFailed;
				return;
			}
			if (Options->PlotPath)
			{
				// The other configuration beside the one asked for.
				FOmctSetup Other = Setup;
				// With --cue-only the first trace is the cue alone and the second adds the guard;
				// without it they swap. The whole sweep runs again for this, and only when a plot
				// is asked for.
				Other.bCueOnly = !Setup.bCueOnly;
				const std::vector<FBodeTrace> Traces{{Configuration(Setup.bCueOnly), Rows}, {Configuration(Other.bCueOnly), RunOmct(Other)}};
				const std::string Title = fmt::format("velomar-drive omct: {}, limits {}, amplitudes x{:g}", Cueing(*Options), Printable(Options->Limits),
					Options->AmplitudeScale);
				const std::string Svg = BodeSvg(Traces, Title);
				// The format follows the file's name: HTML wraps the same drawing in a page, and
				// otherwise the SVG is written as it is.
				if (!WriteFile(*Options->PlotPath, PlotFormatFor(*Options->PlotPath) == EPlotFormat::Html ? HtmlPage(Title, Svg) : Svg, Err))
				{
					Result = ExitCode::WorkFailed;
					return;
				}
				Out << "pictured in " << Printable(*Options->PlotPath) << "\n";
			}
			// Reached only when each output asked for has been written. A point the guard held
			// back is marked in the table but does not change the exit code.
			Result = ExitCode::Done;
		});
	}
}
