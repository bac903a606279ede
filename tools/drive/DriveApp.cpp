/*
 * Defines the velomar-drive command line with CLI11 and runs the chosen command. DriveMain
 * registers the subcommands with their callbacks; App.parse fills the bound options and then calls
 * the chosen callback, which does the work and can leave an exit code in the shared FDrive. Waves
 * and profiles go through FDrive::Drive to RunMotion, cues to RunCue and scripts to RunScript.
 * ParseAndRun turns the outcome, or a parse or user error thrown on the way, into the exit code
 * that DriveMain returns.
 */
#include "DriveApp.h"

#include "BlueprintFunctions.h"
#include "Cue.h"
#include "CuePlot.h"
#include "CommandLineChecks.h"
#include "Demo.h"
#include "DriveSession.h"
#include "ExitCodes.h"
#include "GeometryFile.h"
#include "InputFile.h"
#include "Motion.h"
#include "MotionRun.h"
#include "NumberText.h"
#include "OmctCommand.h"
#include "RealTime.h"
#include "Script.h"
#include "ScriptLine.h"
#include "StandIn/ProjectDir.h"
#include "StandIn/Utf8.h"
#include "UserError.h"
#include "UserText.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>

namespace Velomar
{
	namespace
	{
		void PrintPalette(std::ostream& Out)
		{
			// The palette shows "UDP" and the four sentence categories, each with its nodes.
			std::map<std::string, std::vector<const FBlueprintFunction*>> ByCategory;
			for (const FBlueprintFunction& Function : BlueprintFunctions())
			{
				// Pointers into the function table, so that table must outlive this map; the map
				// sorts the categories by name, and a category's nodes keep the table's order.
				ByCategory[Function.Category].push_back(&Function);
			}
			for (const auto& [Category, Functions] : ByCategory)
			{
				const std::string_view Gloss = Blueprint::CategoryGloss(Category);
				Out << Category << (Gloss.empty() ? "" : "  (in English: ") << Gloss << (Gloss.empty() ? "" : ")") << "\n";
				for (const FBlueprintFunction* Function : Functions)
				{
					Out << "  " << Function->Name << "(";
					for (std::size_t Index = 0; Index < Function->Pins.size(); ++Index)
					{
						const FPin& Pin = Function->Pins[Index];
						Out << (Index ? ", " : "") << Pin.Name << ": " << PinTypeName(Pin.Type) << (Pin.DefaultText.empty() ? "" : " = " + Pin.DefaultText);
					}
					Out << ")" << (Function->bHasResult ? " -> bool" : "") << "\n";
				}
			}
			// The motion nodes, which scripts do not call: their pins are structs.
			std::string_view Category;
			for (const Blueprint::FPaletteMotionNode& Node : Blueprint::MotionNodes())
			{
				// A heading is written when the category differs from that of the node before, so
				// the table must keep a category's nodes together or its heading would repeat.
				if (Node.Category != Category)
				{
					Category = Node.Category;
					Out << Category << " (not in scripts)\n";
				}
				Out << "  " << Node.Name << "(";
				for (std::size_t Index = 0; Index < Node.Pins.size(); ++Index)
				{
					Out << (Index ? ", " : "") << Node.Pins[Index];
				}
				Out << ")" << (Node.Result.empty() ? "" : " -> ") << Node.Result << "\n";
			}
		}

		// The motion guard's limits, the same on each axis of a kind.
		struct FGuardOptions
		{
			// Only X of the plug-in's defaults is read, and Parameters() copies one value to all
			// three axes, so defaults that differed between axes would all become X's.
			double Speed = FVelomarGuardParameters().MaxSpeed.X;
			double Acceleration = FVelomarGuardParameters().MaxAcceleration.X;
			double AngularSpeed = FVelomarGuardParameters().MaxAngularSpeed.X;
			double AngularAcceleration = FVelomarGuardParameters().MaxAngularAcceleration.X;

			FVelomarGuardParameters Parameters() const
			{
				FVelomarGuardParameters Guard;
				Guard.MaxSpeed = FVector(Speed, Speed, Speed);
				Guard.MaxAcceleration = FVector(Acceleration, Acceleration, Acceleration);
				Guard.MaxAngularSpeed = FVector(AngularSpeed, AngularSpeed, AngularSpeed);
				Guard.MaxAngularAcceleration = FVector(AngularAcceleration, AngularAcceleration, AngularAcceleration);
				return Guard;
			}
		};

		struct FMotionCommandOptions
		{
			std::string Ip{Blueprint::DefaultRemoteIP};
			int Port = Blueprint::DefaultRemotePort;
			std::string IPConfig;
			std::string Limits;
			double RateHz = 50.0;
			bool bAllowClipping = false;
			bool bRealTime = false;
			bool bAllowBroadcast = false;
			std::string GeometryPath;
			double WorkspaceMargin = 0.0;
			FGuardOptions Guard;
		};

		// A guard's limit from a hundredth of its default, below which a park would take hours,
		// to what a motion platform can do at most, above which the guard holds nothing back.
		void AddGuardOptions(CLI::App& Command, FGuardOptions& Options)
		{
			// CLI11 keeps a reference to Value and writes it while parsing, so the options struct
			// must outlive the parse. Finiteness has a check of its own because NaN compares false
			// with either bound.
			const auto Add = [&Command](const char* Name, double& Value, const char* What, double Lowest, double Highest, const char* Unit) {
				Command.add_option(Name, Value, fmt::format("{}, {:g} to {:g} {}", What, Lowest, Highest, Unit))
					->capture_default_str()
					->check(FiniteNumber())
					->check(Between(Lowest, Highest, "the guard takes", Unit, "beyond that it would not guard the rig"));
			};
			Add("--guard-speed", Options.Speed, "the motion guard's fastest movement of each move axis", 1.0, 1000.0, "mm/s");
			Add("--guard-acceleration", Options.Acceleration, "the guard's largest change of a move axis's speed", 10.0, 20000.0, "mm/s^2");
			Add("--guard-angular-speed", Options.AngularSpeed, "the guard's fastest turn of each rotate axis", 0.2, 200.0, "deg/s");
			Add("--guard-angular-acceleration", Options.AngularAcceleration, "the guard's largest change of a rotate axis's speed", 2.0, 4000.0, "deg/s^2");
		}

		// Returns --allow-clipping, which a command whose guard keeps within the limits hides.
		CLI::Option* AddSenderOptions(CLI::App& Command, FMotionCommandOptions& Options)
		{
			Command.add_option("--ip", Options.Ip, "the controller's IPv4 address (RemoteIP)")->capture_default_str();
			Command.add_option("--port", Options.Port, "the controller's UDP port (RemotePort)")->capture_default_str();
			Command.add_option("--ipconfig", Options.IPConfig, "the IP configuration file under the project's Content folder (IPConfig)");
			// Taken as plain text here; ToSenderOptions parses it once the command runs, so a bad
			// list is reported as an FUserError and not as a CLI11 parse error.
			Command.add_option("--limits", Options.Limits, "PX,PY,PZ,RX,RY,RZ: position limits (mm) and rotation limits (deg)")->required();
			Command.add_option("--rate", Options.RateHz, "commands per second, 1 to 1000")->capture_default_str()->check(FiniteNumber())->check(Between(1.0, 1000.0, "commands per second are"));
			CLI::Option* const Clipping =
				Command.add_flag("--allow-clipping", Options.bAllowClipping, "hold motion beyond a limit at the limit instead of refusing it");
			Command.add_flag("--realtime", Options.bRealTime, "pace under SCHED_FIFO with a 1 microsecond timer slack, where permitted");
			Command.add_flag("--allow-broadcast", Options.bAllowBroadcast, "send to a broadcast or multicast address, or 0.0.0.0, from --ip or --ipconfig, which moves every controller that hears it");
			AddGuardOptions(Command, Options.Guard);
			Command.add_option("--geometry", Options.GeometryPath, "a rig's geometry (JSON, '-' reads standard input): the guard keeps every pose within its legs' stroke");
			Command.add_option("--workspace-margin", Options.WorkspaceMargin, "with --geometry: travel each leg keeps to spare, mm")
				->capture_default_str()
				->check(FiniteNumber())
				->check(Between(0.0, 1000.0, "the margin is", "mm"));
			return Clipping;
		}

		FSenderOptions ToSenderOptions(const FMotionCommandOptions& Options, const std::atomic<bool>& Stop)
		{
			const std::optional<FGameLimits> Limits = ParseLimits(Options.Limits);
			if (!Limits)
			{
				throw FUserError("--limits takes six numbers PX,PY,PZ,RX,RY,RZ, for example 100,100,50,10,10,20");
			}
			// Filled by position, so the order must follow FSenderOptions's members. The nullopt
			// is the workspace, which stays empty unless a geometry is given; the margin is passed
			// either way.
			FSenderOptions Sender{Options.Ip, Options.Port, Options.IPConfig, *Limits, Options.Guard.Parameters(), std::nullopt, Options.WorkspaceMargin,
				Options.bAllowBroadcast, FDriveClock()};
			if (!Options.GeometryPath.empty())
			{
				Sender.Workspace = LoadRigGeometry(Options.GeometryPath, Stop);
			}
			return Sender;
		}

		// What every command works with, and the exit code its callback leaves.
		struct FDrive
		{
			std::istream& In;
			std::ostream& Out;
			std::ostream& Err;
			const std::atomic<bool>& Stop;
			bool bErrIsTerminal;
			// Starts as success for commands that do not set it, such as list.
			int Result = ExitCode::Done;

			// A stop while a file loads sends nothing: what was read so far need not be all of it.
			template <typename FLoad>
			auto UnlessStopped(const char* What, const FLoad& Load) -> std::optional<decltype(Load())>
			{
				// Four outcomes: a load that ends without a stop is returned, and one that fails
				// without a stop rethrows its error; with a stop, both a finished load and a
				// failed one fall through to the message below and an empty result.
				try
				{
					auto Loaded = Load();
					if (!Stop.load())
					{
						return Loaded;
					}
				}
				catch (const FUserError&)
				{
					// A stop can make a load fail by cutting it short, so the error is dropped
					// then and the run ends as interrupted, not as bad input.
					if (!Stop.load())
					{
						throw;
					}
				}
				Err << "velomar-drive: stopped by a signal while reading " << What << "; nothing was sent\n";
				Result = ExitCode::Interrupted;
				return std::nullopt;
			}

			std::optional<FProfile> LoadUnlessStopped(const std::string& Path, const char* Columns, const char* What)
			{
				return UnlessStopped(What, [&] { return FProfile::Load(Path, Stop, Columns, What); });
			}

			std::optional<FSenderOptions> SenderUnlessStopped(const FMotionCommandOptions& Options)
			{
				// Also covers parsing --limits, so a bad list leaves here as an FUserError even
				// without --geometry.
				return UnlessStopped("the geometry", [&] { return ToSenderOptions(Options, Stop); });
			}

			void RealTimeIfAsked(const FMotionCommandOptions& Options) const
			{
				// Without --realtime the text is empty and nothing is reported. A problem is only
				// a warning: the command goes on.
				if (const std::string Problem = Options.bRealTime ? EnterRealTime() : std::string(); !Problem.empty())
				{
					Err << "velomar-drive: --realtime: " << Problem << "\n";
				}
			}

			// A wave or a profile: checked against the limits, then sent through the guard.
			void Drive(const FMotionCommandOptions& Options, const FMotionRun& Motion)
			{
				// Made first so that plug-in messages from loading onward reach Err; its
				// destructor writes the last repeat count when Drive returns.
				const FDriveSession Session(Err, bErrIsTerminal);
				const std::optional<FSenderOptions> Sender = SenderUnlessStopped(Options);
				if (!Sender)
				{
					return;
				}
				// The limits are only known once the sender options are parsed, so the motion is
				// checked here, before RunMotion can send any of it.
				CheckAgainstLimits(Motion, Sender->Limits);
				RealTimeIfAsked(Options);
				Result = RunMotion(*Sender, Motion, Out, Err, Stop);
			}
		};

		// Each command's options live as long as its callback, which CLI11 keeps in the App.
		void AddRunCommand(CLI::App& App, FDrive& Drive)
		{
			CLI::App* const Run = App.add_subcommand("run",
				"run a script of Blueprint calls, one per line ('-' reads standard input). Its SetSendData and ZarnUDPSender_SendStr go out as "
				"written, as a Blueprint's do; before a new StartUDPSender and at the end, the open platform is eased to neutral through the motion "
				"guard from the last datagram it got");
			struct FRunOptions
			{
				std::string ScriptPath;
				FGuardOptions Guard;
				bool bAllowBroadcast = false;
			};
			// Captured by value below; a reference to this local would dangle by the time the line
			// is parsed.
			const auto Options = std::make_shared<FRunOptions>();
			Run->add_option("FILE", Options->ScriptPath, "the script")->required();
			Run->add_flag("--allow-broadcast", Options->bAllowBroadcast, "let StartUDPSender send to a broadcast or multicast address, or 0.0.0.0, which moves every controller that hears it");
			AddGuardOptions(*Run, Options->Guard);
			Run->callback([&Drive, Options] {
				const FDriveSession Session(Drive.Err, Drive.bErrIsTerminal);
				// Built inside the callback because the options hold their defaults until the line
				// is parsed.
				const FScriptOptions ScriptOptions{Options->Guard.Parameters(), Options->bAllowBroadcast, FDriveClock()};
				if (Options->ScriptPath == "-")
				{
					// Reads the stream given to DriveMain, not std::cin directly, so a caller can
					// supply the script.
					Drive.Result = RunScript(Drive.In, ScriptOptions, Drive.Out, Drive.Err, Drive.Stop);
					return;
				}
				FInputFile Script(Options->ScriptPath, "the script", Drive.Stop);
				Drive.Result = RunScript(Script.Stream(), ScriptOptions, Drive.Out, Drive.Err, Drive.Stop);
			});
		}

		void AddWaveCommand(CLI::App& App, FDrive& Drive)
		{
			CLI::App* const Wave = App.add_subcommand("wave", "move one axis in a sine wave");
			struct FWaveOptions
			{
				FMotionCommandOptions Sender;
				FWave Shape;
				double Seconds = 0.0;
			};
			const auto Options = std::make_shared<FWaveOptions>();
			AddSenderOptions(*Wave, Options->Sender);
			// CLI11 takes an empty string from a check as acceptance and other text as the error
			// to show.
			Wave->add_option("--axis", Options->Shape.Axis, "move.X|move.Y|move.Z|rotate.X|rotate.Y|rotate.Z")->required()->check(
				[](const std::string& Axis) { return IsWaveAxis(Axis) ? std::string() : "the axis is one of move.X .. rotate.Z"; });
			// Has no range here, since its bound depends on the limits: Drive hands the wave's
			// peak to the limits check later.
			Wave->add_option("--amplitude", Options->Shape.Amplitude, "peak value, mm or deg")->required()->check(FiniteNumber());
			Wave->add_option("--frequency", Options->Shape.FrequencyHz, "Hz, 0 to 100")->required()->check(FiniteNumber())->check(Between(0.0, 100.0, "the frequency is", "Hz"));
			Wave->add_option("--seconds", Options->Seconds, "how long, up to a day")->required()->check(FiniteNumber())->check(Between(0.001, LongestSeconds, "a wave lasts", "s"));
			Wave->callback([&Drive, Options] {
				// The sampler refers to this shape; that holds because Options lives in the
				// callback and Drive returns before the callback does.
				const FWave& Shape = Options->Shape;
				Drive.Drive(Options->Sender, FMotionRun{[&Shape](double T) { return Shape.Sample(T); }, Options->Seconds, Options->Sender.RateHz, Shape.Peak(),
												 Options->Sender.bAllowClipping});
			});
		}

		void AddProfileCommand(CLI::App& App, FDrive& Drive)
		{
			CLI::App* const Profile = App.add_subcommand("profile", "play a CSV motion profile: time, move X Y Z, rotate X Y Z, optional brake");
			struct FProfileOptions
			{
				FMotionCommandOptions Sender;
				std::string Path;
			};
			const auto Options = std::make_shared<FProfileOptions>();
			AddSenderOptions(*Profile, Options->Sender);
			Profile->add_option("FILE", Options->Path, "the profile ('-' reads standard input)")->required();
			Profile->callback([&Drive, Options] {
				// Loaded ahead of the sender options, so a bad profile is reported before a bad
				// --limits. It must stay in scope until Drive returns, as the sampler reads it by
				// reference.
				const std::optional<FProfile> Loaded = Drive.LoadUnlessStopped(Options->Path, ProfileColumns, "the profile");
				if (!Loaded)
				{
					return;
				}
				Drive.Drive(Options->Sender, FMotionRun{[&Loaded](double T) { return Loaded->Sample(T); }, Loaded->Duration(), Options->Sender.RateHz,
												 Loaded->Peak(), Options->Sender.bAllowClipping});
			});
		}

		void AddCueCommand(CLI::App& App, FDrive& Drive)
		{
			CLI::App* const Cue = App.add_subcommand("cue", "play a vehicle recording through the plug-in's motion cueing and motion guard");
			struct FCueCommandOptions
			{
				FMotionCommandOptions Sender;
				FCueOptions Cueing;
				std::string RecordingPath;
			};
			const auto Options = std::make_shared<FCueCommandOptions>();
			// Kept for the command lines that pass it, out of the help: the guard holds the cue within the limits.
			AddSenderOptions(*Cue, Options->Sender)->group("");
			Cue->add_option("FILE", Options->RecordingPath, std::string("the recording ('-' reads standard input): ") + RecordingColumns)->required();
			Cue->add_option("--preset", Options->Cueing.Preset, CueingPresetNames())->capture_default_str()->check(
				[](const std::string& Name) { return IsCueingPreset(Name) ? std::string() : "the preset is " + CueingPresetNames(); });
			// The handle lets --plot and --figures name it in needs(), so CLI11 refuses either one
			// without --dry-run.
			CLI::Option* const DryRun = Cue->add_option("--dry-run", Options->Cueing.DryRunPath, "write the poses to this CSV file instead of sending");
			Cue->add_option("--plot", Options->Cueing.PlotPath,
				   "with --dry-run: also draw the recording, what the cue asked and what the guard sent, with the limits, to FILE.svg or FILE.html")
				->needs(DryRun)
				->check([](const std::string& Path) {
					return PlotFormatFor(Path) ? std::string() : "the plot is written as SVG or HTML: name it FILE.svg or FILE.html";
				});
			Cue->add_option("--figures", Options->Cueing.FiguresPath, "with --dry-run: also write the maneuver's figures to this CSV file")->needs(DryRun);
			Cue->add_flag("--fit", Options->Cueing.bFit, "the preset fitted to --limits, as the plug-in's FitCueingToLimits fits it");
			Cue->callback([&Drive, Options] {
				const FDriveSession Session(Drive.Err, Drive.bErrIsTerminal);
				// Limits and geometry come before the recording, and a stop there skips the
				// recording altogether, so the interrupted message is written once.
				const std::optional<FSenderOptions> Sender = Drive.SenderUnlessStopped(Options->Sender);
				const std::optional<FProfile> Recording =
					Sender ? Drive.LoadUnlessStopped(Options->RecordingPath, RecordingColumns, "the recording") : std::nullopt;
				if (!Recording)
				{
					return;
				}
				Options->Cueing.Recording = Options->RecordingPath;
				// Locked after loading: a recording larger than the memlock limit must not fail to load.
				if (!Options->Cueing.DryRunPath)
				{
					// A dry run writes the poses to a file instead of sending them, so --realtime
					// is ignored there.
					Drive.RealTimeIfAsked(Options->Sender);
				}
				Drive.Result = RunCue(*Recording, *Sender, Options->Sender.RateHz, Options->Cueing, Drive.Out, Drive.Err, Drive.Stop);
			});
		}

		void AddListCommand(CLI::App& App, FDrive& Drive)
		{
			App.add_subcommand("list", "every node by palette category, with pins and defaults")->callback([&Drive] { PrintPalette(Drive.Out); });
		}

		void AddDemoCommand(CLI::App& App, FDrive& Drive)
		{
			App.add_subcommand("demo", "drive a trial receiver on 127.0.0.1 axis by axis and check what arrives")->callback([&Drive] {
				// RunDemo opens its own FDriveSession, so this callback opens none.
				Drive.Result = RunDemo(Drive.Out, Drive.Err, Drive.Stop);
			});
		}

		// Parses the line and runs the command it names, whose callback sets the exit code.
		int ParseAndRun(CLI::App& App, int Argc, const char* const* Argv, FDrive& Drive)
		{
			try
			{
				// The chosen command runs inside this call, so the handlers below catch what the
				// command throws as well as errors in the line itself.
				App.parse(Argc, Argv);
				// Results that never reached their file are work that did not happen.
				if (!Drive.Out.flush() && Drive.Result == ExitCode::Done)
				{
					// The flush also reveals writes that failed earlier, since the stream keeps
					// its failed state. Only a successful result is replaced: an interrupted or
					// failed run keeps its own code.
					Drive.Err << "velomar-drive: writing the output failed: check that where it goes has room\n";
					return ExitCode::WorkFailed;
				}
				return Drive.Result;
			}
			catch (const CLI::ParseError& Error)
			{
				// CLI11 reports --help as an exception too, with code 0; name suggestions are only
				// for real mistakes.
				Drive.Err << (Error.get_exit_code() == 0 ? std::string() : NearestNames(App, "velomar-drive"));
				// App.exit prints the help or the error and returns CLI11's own code, which is
				// reduced to two of this tool's: 0 becomes Done, the rest BadInput.
				return App.exit(Error, Drive.Out, Drive.Err) == 0 ? ExitCode::Done : ExitCode::BadInput;
			}
			catch (const FUserError& Error)
			{
				// The text says that nothing was sent, which holds only for errors thrown before
				// the first send.
				Drive.Err << "velomar-drive: " << Error.what() << "; nothing was sent\n";
				return ExitCode::BadInput;
			}
		}
	}

	int DriveMain(int Argc, const char* const* Argv, std::istream& In, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop,
		bool bErrIsTerminal)
	{
		CLI::App App{"velomar-drive: calls the plug-in's seven Blueprint functions from scripts, waves and motion profiles"};
		// Exactly one command per line; none or two are parse errors.
		App.require_subcommand(1);
		// --project may stand before or after the subcommand.
		App.fallthrough();
		const std::string ProjectHelp = "the project directory whose Content folder holds the IP configuration file (default: here)";
		// Acts during parsing, ahead of the command's callback, so the directory is set before a
		// command looks for its IP configuration file, wherever --project stands in the line.
		App.add_option_function<std::string>(
			"--project", [](const std::string& Project) { StandIn::SetProjectDir(StandIn::FromUtf8(Project)); }, ProjectHelp);

		// The callbacks hold a reference to this object, so it must live until ParseAndRun
		// returns.
		FDrive Drive{In, Out, Err, Stop, bErrIsTerminal};
		AddRunCommand(App, Drive);
		AddWaveCommand(App, Drive);
		AddProfileCommand(App, Drive);
		AddCueCommand(App, Drive);
		AddListCommand(App, Drive);
		AddDemoCommand(App, Drive);
		// Gets the result by reference, so its exit code comes back the same way as the others'.
		AddOmctCommand(App, Out, Err, Stop, bErrIsTerminal, Drive.Result);
		// The empty filter asks for all registered subcommands; without an argument CLI11 returns
		// those parsed so far, which are none yet. The loop must follow the Add calls to reach
		// them all.
		for (CLI::App* const Command : App.get_subcommands({}))
		{
			Command->footer("--project DIR (before or after the command): " + ProjectHelp);
		}
		return ParseAndRun(App, Argc, Argv, Drive);
	}
}
