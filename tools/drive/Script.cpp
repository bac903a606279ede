#include "Script.h"

#include "AxisCommand.h"
#include "ExitCodes.h"
#include "InputFile.h"
#include "MotionRun.h"
#include "ScriptReading.h"
#include "SentMotion.h"
#include "StandIn/Utf8.h"
#include "StopSignal.h"
#include "UDPSender.h"
#include "UserError.h"
#include "UserText.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>

#include <arpa/inet.h>

namespace Velomar
{
	namespace
	{
		// The ease at the end of a script, and before a sender is replaced: asked to take this
		// long at this rate, longer when the guard's limits need it.
		constexpr double EaseSeconds = 1.0;
		constexpr double EaseRateHz = 50.0;

		// Where a StartUDPSender call would send, read as the plug-in reads its pins and file.
		FUDPSenderDestination DestinationOf(const FCallStatement& Call)
		{
			return UUDPSender::ResolveDestination(std::get<FString>(Call.Args[1]), std::get<FString>(Call.Args[2]), std::get<int32>(Call.Args[3]));
		}

		// Empty unless Call is a StartUDPSender towards no one host's address.
		std::string StartRefusal(const FCallStatement& Call, const FUDPSenderDestination& Destination, int LineNumber)
		{
			const std::string Refusal = DestinationRefusal(Destination, StandIn::ToUtf8(std::get<FString>(Call.Args[1])), "");
			return Refusal.empty() ? Refusal : fmt::format("line {}: {}", LineNumber, Refusal);
		}

		// Whether Text is a dotted IPv4 address, with or without a ":port".
		bool IsAddressText(const std::string& Text)
		{
			in_addr Parsed{};
			return ::inet_pton(AF_INET, Text.substr(0, Text.find(':')).c_str(), &Parsed) == 1;
		}

		// A text pin as a script line writes it.
		std::string ScriptText(const std::string& Text)
		{
			return Text.empty() || Text.find_first_of(" \t#") != std::string::npos ? "\"" + Text + "\"" : Text;
		}

		// StartUDPSender Rig 127.0.0.1 47041 leaves out the "" of no IP configuration file: the
		// address lands in IPConfig, the port in RemoteIP, and the start would fail, or go to the
		// default RemoteIP. Refused, unless a file of that name says where to send.
		void RefuseShiftedPins(const FCallStatement& Call, const int LineNumber)
		{
			const std::string IPConfig = StandIn::ToUtf8(std::get<FString>(Call.Args[1]));
			if (!IsAddressText(IPConfig))
			{
				return;
			}
			// Resolved with the address in RemoteIP too, which the plug-in then reads without a
			// warning: only to learn whether a file of that name says anything.
			const FUDPSenderDestination AsAddress =
				UUDPSender::ResolveDestination(std::get<FString>(Call.Args[1]), std::get<FString>(Call.Args[1]), std::get<int32>(Call.Args[3]));
			if (!AsAddress.FileRemoteIP.IsEmpty() || AsAddress.FileRemotePort != 0)
			{
				return;
			}
			const std::string RemoteIP = StandIn::ToUtf8(std::get<FString>(Call.Args[2]));
			int Port = 0;
			const auto [End, Error] = std::from_chars(RemoteIP.data(), RemoteIP.data() + RemoteIP.size(), Port);
			const bool bPortInRemoteIP = Error == std::errc() && End == RemoteIP.data() + RemoteIP.size() && Port >= 1 && Port <= 65535;
			throw FUserError(fmt::format("line {}: StartUDPSender's pins look shifted: the address {} stands in IPConfig, where the IP configuration "
										 "file's name goes{}; with no IP configuration file, write \"\" in its place: StartUDPSender {} \"\" {}{}",
				LineNumber, Printable(IPConfig), bPortInRemoteIP ? fmt::format(", and the port {} in RemoteIP", RemoteIP) : std::string(),
				Printable(ScriptText(StandIn::ToUtf8(std::get<FString>(Call.Args[0])))), Printable(IPConfig),
				bPortInRemoteIP ? " " + RemoteIP : std::string()));
		}

		// Before anything runs: a start whose pins look shifted, and one towards no one host's
		// address unless that is allowed.
		void CheckStart(const FScriptLine& Line, const bool bAllowBroadcast)
		{
			const auto* const Call = std::get_if<FCallStatement>(&Line.Statement);
			if (Call == nullptr || Call->Function->Name != "StartUDPSender")
			{
				return;
			}
			RefuseShiftedPins(*Call, Line.LineNumber);
			if (const std::string Refusal = bAllowBroadcast ? std::string() : StartRefusal(*Call, DestinationOf(*Call), Line.LineNumber); !Refusal.empty())
			{
				throw FUserError(Refusal);
			}
		}

		// Runs the statements one by one and keeps track of what the open rig last got, so that
		// every way the script ends, or moves to another rig, eases the platform from there.
		class FScriptRun
		{
		public:
			FScriptRun(const FScriptOptions& InOptions, std::ostream& InOut, std::ostream& InErr)
				: Guard(InOptions.Guard)
				, Clock(InOptions.Clock)
				, bAllowBroadcast(InOptions.bAllowBroadcast)
				, Out(InOut)
				, Err(InErr)
			{
			}

			// The exit code so far: anything but done stops the run.
			int Call(const FScriptLine& Line)
			{
				const FCallStatement& Call = std::get<FCallStatement>(Line.Statement);
				const std::string& Name = Call.Function->Name;
				// A start goes where it was checked to go: its file is read once, here.
				std::optional<FUDPSenderDestination> Destination;
				if (Name == "StartUDPSender")
				{
					Destination = DestinationOf(Call);
					if (const std::string Refusal = bAllowBroadcast ? std::string() : StartRefusal(Call, *Destination, Line.LineNumber); !Refusal.empty())
					{
						Err << "velomar-drive: " << Refusal << "; the run stops here, and nothing went to that address\n";
						return ExitCode::BadInput;
					}
				}
				// A failed start must not leave the earlier rig deflected either: home first.
				if (Destination && UUDPSender::IsSenderOpen()
					&& EaseHome(fmt::format("line {}, before the new start: ", Line.LineNumber)) == EEaseEnd::NotParked)
				{
					Err << "velomar-drive: line " << Line.LineNumber << ": the run stops here, before the new start\n";
					return ExitCode::WorkFailed;
				}
				if (Name == "CloseUDPSender" && UUDPSender::IsSenderOpen() && Sent.IsDeflected())
				{
					Err << "velomar-drive: line " << Line.LineNumber << ": CloseUDPSender leaves the platform deflected (" << Sent.Describe()
						<< "): send SetSendData 0,0,0 0,0,0 before closing\n";
				}
				const std::optional<bool> Called =
					Destination ? UUDPSender::StartUDPSenderTo(std::get<FString>(Call.Args[0]), *Destination) : Call.Function->Call(Call.Args);
				Track(Line, Call, Called);
				if (Called)
				{
					Out << Name << ": " << (*Called ? "true" : "false") << "\n" << std::flush;
				}
				if (Called == false)
				{
					Err << "velomar-drive: line " << Line.LineNumber << ": " << Name << " failed (see the message above); the run stops here"
						<< (Name == "StartUDPSender" ? ", and nothing went to the address it was given" : "") << "\n";
					return ExitCode::WorkFailed;
				}
				return ExitCode::Done;
			}

			// However the script ended, a sender it left open does not leave the platform deflected.
			bool Finish()
			{
				if (!UUDPSender::IsSenderOpen())
				{
					return true;
				}
				// Closed with a neutral command, as a Blueprint's EndPlay would, when no ease ends on
				// one; after a guard that did not park, with nothing more.
				const bool bHome = !bNotParked
					&& (Sent.IsDeflected() ? EaseHome("") == EEaseEnd::Home : UAxisCommand::SendMotion(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0)));
				UUDPSender::CloseUDPSender();
				return bHome;
			}

		private:
			void Track(const FScriptLine& Line, const FCallStatement& Call, const std::optional<bool> Called)
			{
				const std::string& Name = Call.Function->Name;
				if (Name == "StartUDPSender" && Called == true)
				{
					OpenedAt = Line.LineNumber;
					Sent.Neutral();
				}
				else if (Name == "CloseUDPSender")
				{
					Sent.Neutral();
				}
				else if (Name == "SetSendData" && UUDPSender::IsSenderOpen())
				{
					Sent.Pose(std::get<FVector>(Call.Args[0]), std::get<FVector>(Call.Args[1]));
				}
				else if (Name == "ZarnUDPSender_SendStr" && Called == true)
				{
					Sent.Text(StandIn::ToUtf8(std::get<FString>(Call.Args[0])));
				}
			}

			// Says so, after Where, when the platform was away from neutral.
			EEaseEnd EaseHome(const std::string& Where)
			{
				if (!Sent.IsDeflected())
				{
					return EEaseEnd::Home;
				}
				const std::string From = Sent.Describe();
				const EEaseEnd End = Sent.EaseToNeutral(Guard, EaseSeconds, EaseRateHz, Err, Clock);
				bNotParked = bNotParked || End == EEaseEnd::NotParked;
				if (End == EEaseEnd::Home)
				{
					Err << "velomar-drive: " << Where << "the platform started at line " << OpenedAt << " was eased to neutral from " << From << "\n";
				}
				return End;
			}

			const FVelomarGuardParameters& Guard;
			const FDriveClock& Clock;
			const bool bAllowBroadcast;
			std::ostream& Out;
			std::ostream& Err;
			FSentMotion Sent;
			int OpenedAt = 0;
			bool bNotParked = false;
		};

		enum class ECheck
		{
			Good,
			Bad,
			Stopped,
		};

		// Every line parsed and checked before the first call runs; kept for the run in Again.
		ECheck CheckScript(std::istream& Script, FSecondReading& Again, const FScriptOptions& Options, std::ostream& Err, const std::atomic<bool>& Stop)
		{
			try
			{
				SkipByteOrderMark(Script);
				bool bStopped = false;
				ForEachStatement(Script, [&Again](const std::string& Text) { Again.Keep(Text); }, [&](const FScriptLine& Line) {
					CheckStart(Line, Options.bAllowBroadcast);
					bStopped = Stop.load();
					return !bStopped;
				});
				// A signal may cut the read short: the script was not read to its end.
				if (bStopped || Stop.load())
				{
					Err << "velomar-drive: stopped by a signal while reading the script; nothing was sent\n";
					return ECheck::Stopped;
				}
				if (Script.bad() || !Again.IsGood())
				{
					throw FUserError("the script could not be read to its end");
				}
				return ECheck::Good;
			}
			catch (const FUserError& Error)
			{
				Err << "velomar-drive: " << Error.what() << "; nothing was sent\n";
				return ECheck::Bad;
			}
		}
	}

	int RunScript(std::istream& Script, const FScriptOptions& Options, std::ostream& Out, std::ostream& Err, const std::atomic<bool>& Stop)
	{
		FSecondReading Again;
		if (const ECheck Checked = CheckScript(Script, Again, Options, Err, Stop); Checked != ECheck::Good)
		{
			return Checked == ECheck::Stopped ? ExitCode::Interrupted : ExitCode::BadInput;
		}
		int Result = ExitCode::Done;
		FScriptRun Run(Options, Out, Err);
		std::istream& Lines = Again.Rewound();
		SkipByteOrderMark(Lines);
		try
		{
			ForEachStatement(Lines, [](const std::string&) {}, [&](const FScriptLine& Line) {
				if (Stop.load())
				{
					Result = ExitCode::Interrupted;
					return false;
				}
				if (const auto* Sleep = std::get_if<FSleepStatement>(&Line.Statement))
				{
					Result = SleepUnlessStopped(std::chrono::duration<double>(Sleep->Seconds), Stop) ? Result : ExitCode::Interrupted;
					return Result == ExitCode::Done;
				}
				Result = Run.Call(Line);
				return Result == ExitCode::Done;
			});
		}
		catch (const FUserError& Error)
		{
			// The run reads the copy the check wrote: only a fault makes it read differently.
			Err << "velomar-drive: " << Error.what() << " (the copy of the checked script read differently: a fault, please report it)\n";
			Result = ExitCode::BadInput;
		}
		if (Result == ExitCode::Interrupted)
		{
			Err << "velomar-drive: stopped by a signal\n";
		}
		if (!Run.Finish() && Result == ExitCode::Done)
		{
			Result = ExitCode::WorkFailed;
		}
		return Result;
	}
}
