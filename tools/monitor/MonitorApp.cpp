#include "MonitorApp.h"

#include "CommandLineChecks.h"
#include "ExitCodes.h"
#include "GeometryFile.h"
#include "CsvRecord.h"
#include "DatagramLines.h"
#include "MonitorView.h"
#include "TerminalView.h"
#include "NumberText.h"
#include "UserError.h"
#include "UserText.h"
#include "WebFrame.h"
#include "WebView.h"

#include <CLI/CLI.hpp>

#include <fstream>

namespace Velomar
{
	namespace
	{
		using FClock = std::chrono::steady_clock;

		// Often enough for smooth motion in the browser, whatever rate the datagrams come at.
		constexpr std::chrono::milliseconds WebFrameInterval{20};
		constexpr std::string_view DefaultHttp = "127.0.0.1:8080";
		constexpr std::string_view OutOfMemory = "velomar-monitor: the monitor ran out of memory (see ulimit -v)";

		// "PORT" alone is on loopback; another address only when it is named.
		FEndpoint ParseHttpEndpoint(const std::string& Text)
		{
			try
			{
				return ParseEndpoint(Text.find(':') == std::string::npos ? "127.0.0.1:" + Text : Text);
			}
			catch (const FUserError&)
			{
				throw FUserError("--http takes [ADDR:]PORT, a dotted IPv4 address and a port from 0 to 65535, not '" + Printable(Text) + "' (for example "
					+ std::string(DefaultHttp) + ", or 8080 alone for 127.0.0.1:8080)");
			}
		}

		// The options whose text is read after parsing, into FMonitorOptions.
		struct FTypedOptions
		{
			std::string Listen = "0.0.0.0:" + std::to_string(Blueprint::DefaultRemotePort);
			std::string Limits;
			std::string Geometry;
			std::string Http;
			std::string MaxSpeed;
			std::string MaxAcceleration;
		};

		void AddOptions(CLI::App& App, FTypedOptions& Typed, FMonitorOptions& Options)
		{
			App.add_option("--listen", Typed.Listen, "ADDR:PORT to receive on (port 0: any free port)")->capture_default_str();
			CLI::Option* const LimitsOption =
				App.add_option("--limits", Typed.Limits, "PX,PY,PZ,RX,RY,RZ: the game's position (mm) and rotation (deg) limits, to show its own axes");
			App.add_option("--geometry", Typed.Geometry, "a rig's geometry (JSON): leg lengths for every pose, and poses beyond the legs' stroke flagged")
				->needs(LimitsOption);
			CLI::Option* const Plain = App.add_flag("--plain", Options.bPlain, "one line per datagram instead of the live view");
			App.add_flag("--json", Options.bJson, "one JSON object per datagram")->excludes(Plain);
			CLI::Option* const HttpOption = App.add_option("--http", Typed.Http, "[ADDR:]PORT: show the rig moving in a browser (PORT alone: on 127.0.0.1)")
												->expected(0, 1)
												->default_str(std::string(DefaultHttp));
			App.add_option("--max-speed", Typed.MaxSpeed, "MOVE,ROTATE: flag motion faster than MOVE mm/s or ROTATE deg/s on any axis (the guard's units)")
				->needs(LimitsOption);
			App.add_option("--max-acceleration", Typed.MaxAcceleration, "MOVE,ROTATE: flag speed changing faster than MOVE mm/s^2 or ROTATE deg/s^2")
				->needs(LimitsOption);
			App.add_option("--allow-host", Options.AllowedHosts, "a host name the browser view also answers to (it answers to addresses and localhost)")
				->needs(HttpOption);
			App.add_option("--record", Options.RecordPath, "also write every datagram to this CSV file");
			App.add_option("--count", Options.Count, "stop after this many datagrams of any kind (1 or more)")->check(MoreThanZero());
			App.add_option("--seconds", Options.Seconds, "stop after this many seconds (more than 0)")->check(FiniteNumber())->check(MoreThanZero());
		}

		std::array<double, 2> ParseRiderLimit(const std::string& Text, const char* Name)
		{
			const std::optional<std::array<double, 2>> Pair = ParsePair(Text);
			if (!Pair || !((*Pair)[0] > 0.0) || !((*Pair)[1] > 0.0))
			{
				throw FUserError(std::string(Name) + " takes two numbers above 0, MOVE,ROTATE, for example 100,20");
			}
			return *Pair;
		}

		// Throws FUserError naming the option whose text makes no sense.
		void ReadTypedOptions(const FTypedOptions& Typed, bool bHttpGiven, FMonitorOptions& Options)
		{
			try
			{
				Options.Listen = ParseEndpoint(Typed.Listen);
			}
			catch (const FUserError& Error)
			{
				throw FUserError(std::string("--listen: ") + Error.what());
			}
			if (!Typed.Limits.empty())
			{
				Options.Limits = ParseLimits(Typed.Limits);
				if (!Options.Limits)
				{
					throw FUserError("--limits takes six numbers PX,PY,PZ,RX,RY,RZ, for example 100,100,50,10,10,20");
				}
			}
			if (!Typed.MaxSpeed.empty())
			{
				Options.Rider.Speed = ParseRiderLimit(Typed.MaxSpeed, "--max-speed");
			}
			if (!Typed.MaxAcceleration.empty())
			{
				Options.Rider.Acceleration = ParseRiderLimit(Typed.MaxAcceleration, "--max-acceleration");
			}
			if (!Typed.Geometry.empty())
			{
				Options.Geometry = LoadRigGeometry(Typed.Geometry);
				Options.GeometryPath = Typed.Geometry;
			}
			if (bHttpGiven)
			{
				Options.Http = ParseHttpEndpoint(Typed.Http.empty() ? std::string(DefaultHttp) : Typed.Http);
			}
		}

		// The browser view, when asked for: the rig it draws and the server.
		class FBrowserView
		{
		public:
			FBrowserView(const FMonitorOptions& Options, const std::string& Listening, std::ostream& Err)
				: Rig{Options.Geometry.value_or(FVelomarRigGeometry{}), Options.GeometryPath, Options.Limits}
				, Kinematics(Rig.Geometry)
				, Server(*Options.Http, RigMessage(Rig, Listening), Options.AllowedHosts)
			{
				Err << "velomar-monitor: browser view on http://" << Server.LocalEndpoint().ToString() << "/\n";
				if (Server.LocalEndpoint().Address.rfind("127.", 0) != 0)
				{
					const std::string& Address = Server.LocalEndpoint().Address;
					Err << "velomar-monitor: the browser view has no password: every machine that can reach "
						<< (Address == "0.0.0.0" ? std::string("this one") : Address) << " can watch\n";
				}
				if (!Options.Limits)
				{
					Err << "velomar-monitor: without --limits the browser shows the wire values only, and the platform stays at neutral\n";
				}
			}

			// Every datagram is seen here, so that a frame can tell what all of them since the
			// frame before spanned. Legs: the legs the monitor already worked out for it on the
			// same rig (with --geometry), or nothing.
			void Add(const FDecodedDatagram& Decoded, FClock::time_point At, const FLegState* Legs)
			{
				std::optional<bool> Reachable;
				if (Legs)
				{
					Reachable = Legs->bReachable;
				}
				else if (Rig.Limits && Decoded.Kind == EDatagramKind::Motion)
				{
					Reachable = LegsFor(Kinematics, ToGamePose(Decoded.Axes, *Rig.Limits)).bReachable;
				}
				Envelope.Add(Decoded, At, Reachable);
			}

			void PublishIfDue(const FMonitorState& State, FClock::time_point Now)
			{
				if (Now - LastPublished >= WebFrameInterval)
				{
					LastPublished = Now;
					Server.Publish(FrameMessage(Rig, Kinematics, State, Envelope, Now));
					Envelope.NextFrame();
				}
			}

		private:
			const FWebRig Rig;
			const FVelomarRigModel Kinematics;
			FWebView Server;
			FFrameEnvelope Envelope;
			FClock::time_point LastPublished;
		};

		// The live view takes the alternate screen with the cursor hidden, and gives the user's
		// screen back however the run ends.
		class FScopedTerminalView
		{
		public:
			explicit FScopedTerminalView(std::ostream& InOut)
				: Out(InOut)
			{
				Out << EnterTerminalView() << std::flush;
			}
			~FScopedTerminalView() { Out << LeaveTerminalView() << std::flush; }
			FScopedTerminalView(const FScopedTerminalView&) = delete;
			FScopedTerminalView& operator=(const FScopedTerminalView&) = delete;

		private:
			std::ostream& Out;
		};

		// The record reaches the disk at least once a second, so that a crash or a power cut
		// loses little, and a write that fails is seen at once.
		class FRecordFile
		{
		public:
			bool Open(const std::string& Path)
			{
				File.open(Path, std::ios::trunc);
				File << CsvHeader() << "\n";
				return Flush();
			}
			std::ofstream& Stream() { return File; }
			bool IsOpen() const { return File.is_open(); }
			bool FlushIfDue(FClock::time_point Now)
			{
				return Now - LastFlush < std::chrono::seconds(1) ? static_cast<bool>(File) : Flush();
			}
			bool Flush()
			{
				LastFlush = FClock::now();
				File.flush();
				return static_cast<bool>(File);
			}

		private:
			std::ofstream File;
			FClock::time_point LastFlush;
		};

		// One run of the monitor: what it receives, shows, records and serves, and what it counted.
		class FMonitorRun
		{
		public:
			FMonitorRun(const FMonitorOptions& InOptions, FUdpReceiver& InReceiver, std::ostream& InOut, std::ostream& InErr, const std::atomic<bool>& InStop)
				: Options(InOptions)
				, Receiver(InReceiver)
				, Out(InOut)
				, Err(InErr)
				, Stop(InStop)
				, Rig(Options.Geometry ? std::optional<FVelomarRigModel>(*Options.Geometry) : std::nullopt)
				, bView(Options.Terminal && !Options.bPlain && !Options.bJson)
			{
				State.Listening = Receiver.LocalEndpoint().ToString();
				State.bCheckingReach = Options.Geometry.has_value();
				if (Options.Limits && (Options.Rider.Speed || Options.Rider.Acceleration))
				{
					State.Speed.emplace(*Options.Limits, Options.Rider);
				}
				// First, so that a port in use leaves no empty record file behind.
				if (Options.Http)
				{
					Browser.emplace(Options, State.Listening, Err);
				}
			}

			// Receives until Count datagrams, Seconds or Stop; returns the exit code.
			int Run()
			{
				if (!Options.RecordPath.empty() && !Record.Open(Options.RecordPath))
				{
					Err << "velomar-monitor: cannot write the record file " << Printable(Options.RecordPath)
						<< ": check the folder exists, is writable and has room\n";
					return ExitCode::WorkFailed;
				}
				// Asked for 4 MiB: a smaller grant means a stall loses datagrams sooner.
				Err << "velomar-monitor: listening on " << State.Listening << " (receive buffer " << Receiver.ReceiveBufferBytes() / 1024 << " KiB granted)\n";
				Start = FClock::now();
				{
					std::optional<FScopedTerminalView> View;
					if (bView)
					{
						View.emplace(Out);
					}
					// Out of memory, whatever ran out of it, the count so far is still told.
					try
					{
						while (!bRecordFailed && !Finished())
						{
							ReceiveBatch();
							Redraw();
						}
					}
					catch (const std::bad_alloc&)
					{
						bOutOfMemory = true;
					}
				}
				return Summarise();
			}

		private:
			bool CountReached() const { return Options.Count > 0 && State.Stats.Total() >= Options.Count; }

			bool Finished() const
			{
				const double Elapsed = std::chrono::duration<double>(FClock::now() - Start).count();
				return Stop.load() || CountReached() || (Options.Seconds > 0.0 && Elapsed >= Options.Seconds);
			}

			// What one wait brings: each datagram shown, and its lines and rows written at once.
			void ReceiveBatch()
			{
				const std::span<const FReceivedDatagram> Batch = Receiver.ReceiveBatch(std::chrono::milliseconds(50));
				for (const FReceivedDatagram& Datagram : Batch)
				{
					if (CountReached())
					{
						break;
					}
					Show(Datagram);
				}
				Out.write(Lines.data(), static_cast<std::streamsize>(Lines.size()));
				Record.Stream().write(Rows.data(), static_cast<std::streamsize>(Rows.size()));
				Lines.clear();
				Rows.clear();
				// Flushed when the queue runs dry, so that a pipe into tee or grep still sees each
				// datagram as it comes, and a flood is written in large pieces.
				if (Batch.size() < FUdpReceiver::BatchSize)
				{
					Out.flush();
				}
				bRecordFailed = Record.IsOpen() && !Record.FlushIfDue(FClock::now());
			}

			// Counts one datagram and adds its line and its record row to the batch's output.
			void Show(const FReceivedDatagram& Datagram)
			{
				const FDecodedDatagram Decoded = DecodeDatagram(Datagram.Payload);
				State.Add(Decoded, Datagram);
				const bool bMotion = Decoded.Kind == EDatagramKind::Motion;
				std::optional<FLegState> Legs;
				if (Rig && Options.Limits && bMotion)
				{
					Legs = LegsFor(*Rig, ToGamePose(Decoded.Axes, *Options.Limits));
					State.UnreachablePoses += Legs->bReachable ? 0 : 1;
				}
				const FLegState* const ShownLegs = Legs ? &*Legs : nullptr;
				if (Browser)
				{
					Browser->Add(Decoded, Datagram.At, ShownLegs);
				}
				const std::optional<FSpeedVerdict> Speed = State.Speed && bMotion ? std::optional(State.Speed->Check(Decoded.Axes, Datagram.At)) : std::nullopt;
				const FSpeedVerdict* const ShownSpeed = Speed ? &*Speed : nullptr;
				const double Seconds = std::chrono::duration<double>(Datagram.At - Start).count();
				if (Options.bJson)
				{
					AppendJsonLine(Lines, Decoded, Datagram, Seconds, Options.Limits, ShownLegs, ShownSpeed);
				}
				else if (!bView)
				{
					AppendPlainLine(Lines, Decoded, Datagram, Options.Limits, ShownLegs, ShownSpeed);
				}
				if (Record.IsOpen())
				{
					AppendCsvRow(Rows, Decoded, Datagram, Seconds);
				}
			}

			// The browser's frame and the terminal's view, each at its own pace.
			void Redraw()
			{
				if (Browser)
				{
					Browser->PublishIfDue(State, FClock::now());
				}
				if (bView && FClock::now() - LastDraw > std::chrono::milliseconds(50))
				{
					LastDraw = FClock::now();
					const FViewStyle Style{Options.Terminal->Columns ? Options.Terminal->Columns() : WidestView, Options.Terminal->bColor};
					Out << TerminalFrame(TerminalViewLines(State, Options.Limits, LastDraw, Style)) << std::flush;
				}
			}

			int Summarise()
			{
				Out << std::flush;
				(bView ? Out : Err) << FormatSummary(State, std::chrono::duration<double>(FClock::now() - Start).count()) << "\n";
				if (bOutOfMemory)
				{
					Err << OutOfMemory << ": it stopped receiving there\n";
					return ExitCode::WorkFailed;
				}
				if (bRecordFailed || (Record.IsOpen() && !Record.Flush()))
				{
					Err << "velomar-monitor: writing the record file " << Printable(Options.RecordPath)
						<< " failed (is the disk full?): it holds the rows up to the last second before the failure\n";
					return ExitCode::WorkFailed;
				}
				return ExitCode::Done;
			}

			const FMonitorOptions& Options;
			FUdpReceiver& Receiver;
			std::ostream& Out;
			std::ostream& Err;
			const std::atomic<bool>& Stop;
			const std::optional<FVelomarRigModel> Rig;
			const bool bView;
			FMonitorState State;
			std::optional<FBrowserView> Browser;
			FRecordFile Record;
			bool bRecordFailed = false;
			bool bOutOfMemory = false;
			FClock::time_point Start;
			FClock::time_point LastDraw;
			FOutput Lines;
			FOutput Rows;
		};
	}

	int RunMonitor(const FMonitorOptions& Options, FUdpReceiver& Receiver, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop)
	{
		FMonitorRun Run(Options, Receiver, Out, Err, Stop);
		return Run.Run();
	}

	int MonitorMain(int Argc, const char* const* Argv, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop,
		const std::optional<FTerminal>& Terminal)
	{
		CLI::App App{"velomar-monitor: a trial receiver that stands in for the motion platform's controller and shows what arrives"};
		FTypedOptions Typed;
		FMonitorOptions Options;
		AddOptions(App, Typed, Options);
		try
		{
			App.parse(Argc, Argv);
			ReadTypedOptions(Typed, App.count("--http") > 0, Options);
			Options.Terminal = Terminal;
			FUdpReceiver Receiver(Options.Listen);
			return RunMonitor(Options, Receiver, Out, Err, Stop);
		}
		catch (const CLI::ParseError& Error)
		{
			Err << (Error.get_exit_code() == 0 ? std::string() : NearestNames(App, "velomar-monitor"));
			const int Code = App.exit(Error, Out, Err);
			return Code == 0 ? ExitCode::Done : ExitCode::BadInput;
		}
		catch (const FUserError& Error)
		{
			Err << "velomar-monitor: " << Error.what() << "\n";
			return ExitCode::BadInput;
		}
		catch (const std::bad_alloc&)
		{
			Err << OutOfMemory << " before it received anything\n";
			return ExitCode::WorkFailed;
		}
	}
}
