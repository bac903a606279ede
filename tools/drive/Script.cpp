#include "Script.h"

#include "AxisCommand.h"
#include "ExitCodes.h"
#include "GameAxes.h"
#include "InputFile.h"
#include "MotionRun.h"
#include "NumberText.h"
#include "SentMotion.h"
#include "StandIn/Utf8.h"
#include "StopSignal.h"
#include "UDPSender.h"
#include "UserError.h"
#include "UserText.h"

#include <charconv>
#include <fstream>
#include <memory>
#include <fmt/format.h>
#include <chrono>
#include <limits>

#include <arpa/inet.h>

namespace Velomar
{
	namespace
	{
		// Longer lines are refused unread: no script line needs more, and a runaway file must not
		// take the machine's memory before it is refused.
		constexpr std::size_t MaxLineBytes = 4096;

		// One line, or nothing at the end; throws for a line beyond MaxLineBytes.
		std::optional<std::string> ReadBoundedLine(std::istream& In, int LineNumber)
		{
			std::string Line;
			char Character = 0;
			bool bAny = false;
			while (In.get(Character))
			{
				bAny = true;
				if (Character == '\n')
				{
					return Line;
				}
				if (Line.size() == MaxLineBytes)
				{
					throw FUserError(fmt::format("line {}: longer than {} bytes; a script line holds one call", LineNumber, MaxLineBytes));
				}
				Line += Character;
			}
			return bAny ? std::optional(Line) : std::nullopt;
		}

		struct FToken
		{
			std::string Text;
			std::optional<std::string> PinName; // for Pin=value
		};

		bool IsNameStart(char Character)
		{
			return (Character >= 'A' && Character <= 'Z') || (Character >= 'a' && Character <= 'z') || Character == '_';
		}

		bool IsNameChar(char Character)
		{
			return IsNameStart(Character) || (Character >= '0' && Character <= '9');
		}

		// Splits at white space; double quotes group a text, and "" is the empty text.
		std::vector<FToken> Tokenize(const std::string& Line, const std::string& Where)
		{
			std::vector<FToken> Tokens;
			std::size_t Index = 0;
			while (true)
			{
				while (Index < Line.size() && (Line[Index] == ' ' || Line[Index] == '\t' || Line[Index] == '\r'))
				{
					++Index;
				}
				if (Index >= Line.size() || Line[Index] == '#')
				{
					return Tokens;
				}
				FToken Token;
				std::size_t NameEnd = Index;
				while (NameEnd < Line.size() && IsNameChar(Line[NameEnd]))
				{
					++NameEnd;
				}
				if (NameEnd > Index && IsNameStart(Line[Index]) && NameEnd < Line.size() && Line[NameEnd] == '=')
				{
					Token.PinName = Line.substr(Index, NameEnd - Index);
					Index = NameEnd + 1;
				}
				while (Index < Line.size() && Line[Index] != ' ' && Line[Index] != '\t' && Line[Index] != '\r')
				{
					if (Line[Index] == '"')
					{
						const std::size_t Close = Line.find('"', Index + 1);
						if (Close == std::string::npos)
						{
							throw FUserError(Where + ": the quote opened at column " + std::to_string(Index + 1) + " is not closed");
						}
						Token.Text += Line.substr(Index + 1, Close - Index - 1);
						Index = Close + 1;
					}
					else
					{
						Token.Text += Line[Index++];
					}
				}
				Tokens.push_back(std::move(Token));
			}
		}

		FPinValue ParseValue(const FPin& Pin, const std::string& Text, const std::string& Where)
		{
			const std::string Problem = Where + ": pin " + Pin.Name + " (" + std::string(PinTypeName(Pin.Type)) + ") cannot take '" + Printable(Text) + "': ";
			switch (Pin.Type)
			{
			case EPinType::Vector:
				if (const std::optional<FVector3> Vector = ParseVector(Text))
				{
					return FVector(Vector->X, Vector->Y, Vector->Z);
				}
				throw FUserError(Problem + "write a vector as X,Y,Z, for example 10,0,-2.5");
			case EPinType::Bool:
				if (Text == "true" || Text == "false")
				{
					return Text == "true";
				}
				if (const std::optional<double> Number = ParseNumber(Text))
				{
					return *Number != 0.0;
				}
				throw FUserError(Problem + "write true, false or a number (non-zero is true)");
			case EPinType::Int32:
			{
				long long Value = 0;
				const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
				if (Error == std::errc() && End == Text.data() + Text.size() && Value >= std::numeric_limits<int32>::min()
					&& Value <= std::numeric_limits<int32>::max())
				{
					return static_cast<int32>(Value);
				}
				throw FUserError(Problem + "write a whole number from -2147483648 to 2147483647");
			}
			default: return StandIn::FromUtf8(Text);
			}
		}

		FStatement ParseSleep(const std::vector<FToken>& Tokens, const std::string& Where)
		{
			const std::optional<double> Seconds = Tokens.size() == 2 ? ParseNumber(Tokens[1].Text) : std::nullopt;
			if (!Seconds || *Seconds < 0.0 || *Seconds > LongestSeconds || Tokens[1].PinName)
			{
				throw FUserError(fmt::format("{}: Sleep takes one number of seconds from 0 to {}, for example Sleep 0.5", Where, LongestSeconds));
			}
			return FSleepStatement{*Seconds};
		}

		FStatement ParseCall(const FBlueprintFunction& Function, const std::vector<FToken>& Tokens, const std::string& Where)
		{
			std::vector<std::optional<FPinValue>> Values(Function.Pins.size());
			std::size_t NextPositional = 0;
			bool bNamedSeen = false;
			for (std::size_t Index = 1; Index < Tokens.size(); ++Index)
			{
				const FToken& Token = Tokens[Index];
				std::size_t PinIndex = NextPositional;
				if (Token.PinName)
				{
					bNamedSeen = true;
					PinIndex = Function.Pins.size();
					for (std::size_t Candidate = 0; Candidate < Function.Pins.size(); ++Candidate)
					{
						PinIndex = Function.Pins[Candidate].Name == *Token.PinName ? Candidate : PinIndex;
					}
					if (PinIndex == Function.Pins.size())
					{
						throw FUserError(Where + ": " + Function.Name + " has no pin " + Printable(*Token.PinName) + " (velomar-drive list shows its pins)");
					}
					if (Values[PinIndex])
					{
						throw FUserError(Where + ": pin " + *Token.PinName + " is given twice");
					}
				}
				else if (bNamedSeen)
				{
					throw FUserError(Where + ": '" + Printable(Token.Text) + "' follows a named pin; put positional arguments first");
				}
				else if (PinIndex >= Function.Pins.size())
				{
					throw FUserError(Where + ": " + Function.Name + " takes " + std::to_string(Function.Pins.size()) + " argument(s), '"
						+ Printable(Token.Text) + "' is one too many");
				}
				else
				{
					++NextPositional;
				}
				Values[PinIndex] = ParseValue(Function.Pins[PinIndex], Token.Text, Where);
			}
			FCallStatement Call{&Function, {}};
			for (std::size_t Index = 0; Index < Values.size(); ++Index)
			{
				Call.Args.push_back(Values[Index] ? *Values[Index] : Function.Pins[Index].Default);
			}
			return Call;
		}
	}

	std::optional<FStatement> ParseScriptLine(const std::string& Line, int LineNumber)
	{
		const std::string Where = "line " + std::to_string(LineNumber);
		const std::vector<FToken> Tokens = Tokenize(Line, Where);
		if (Tokens.empty())
		{
			return std::nullopt;
		}
		if (Tokens[0].PinName)
		{
			throw FUserError(Where + ": a line begins with a function name, not " + *Tokens[0].PinName + "=");
		}
		if (Tokens[0].Text == "Sleep")
		{
			return ParseSleep(Tokens, Where);
		}
		const FBlueprintFunction* const Function = FindBlueprintFunction(Tokens[0].Text);
		if (Function == nullptr)
		{
			throw FUserError(Where + ": unknown function '" + Printable(Tokens[0].Text) + "' (velomar-drive list shows the seven a script calls, first; names are case-sensitive)");
		}
		return ParseCall(*Function, Tokens, Where);
	}

	namespace
	{
		struct FScriptLine
		{
			int LineNumber;
			FStatement Statement;
		};

		// Each line to OnLine (blank and comment lines too), and each statement to Handle until
		// it returns false: memory stays the same whatever the script's length.
		template <typename FOnLine, typename FHandle>
		void ForEachStatement(std::istream& Script, FOnLine&& OnLine, FHandle&& Handle)
		{
			int LineNumber = 1;
			for (std::optional<std::string> Line; (Line = ReadBoundedLine(Script, LineNumber)); ++LineNumber)
			{
				OnLine(*Line);
				if (std::optional<FStatement> Statement = ParseScriptLine(*Line, LineNumber))
				{
					if (!Handle(FScriptLine{LineNumber, std::move(*Statement)}))
					{
						return;
					}
				}
			}
		}
	}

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

		// The script once more for the run: a copy made while it was checked, so that the run
		// executes the very text that was checked, whatever becomes of the file meanwhile.
		class FSecondReading
		{
		public:
			FSecondReading()
				: Copy(OpenScratchFile("the script"))
			{
			}

			// Called with each line as it is checked.
			void Keep(const std::string& Line) { *Copy << Line << '\n'; }

			std::istream& Rewound()
			{
				Copy->clear();
				Copy->seekg(0);
				return *Copy;
			}

			bool IsGood() const { return Copy->good(); }

		private:
			std::unique_ptr<std::fstream> Copy;
		};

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
	}

	namespace
	{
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
