#include "Cue.h"
#include "DriveApp.h"
#include "GameAxes.h"
#include "GoldenFile.h"
#include "NumberText.h"
#include "ScopedLimits.h"
#include "Script.h"
#include "ScriptLine.h"
#include "StampingReceiver.h"
#include "StandIn/ProjectDir.h"
#include "TestSupport.h"
#include "TextPatterns.h"
#include "UDPSender.h"
#include "VelomarRigModel.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <thread>

using namespace Velomar;

namespace
{
	struct FDriveRun
	{
		int ExitCode;
		std::string Out;
		std::string Err;
	};

	FDriveRun Drive(const std::vector<std::string>& Args, const std::string& Input = {}, const std::atomic<bool>* StopFlag = nullptr, bool bErrIsTerminal = false)
	{
		std::vector<const char*> Argv{"velomar-drive"};
		for (const std::string& Arg : Args)
		{
			Argv.push_back(Arg.c_str());
		}
		std::istringstream In(Input);
		std::ostringstream Out;
		std::ostringstream Err;
		const std::atomic<bool> NeverStop{false};
		const int ExitCode = DriveMain(static_cast<int>(Argv.size()), Argv.data(), In, Out, Err, StopFlag ? *StopFlag : NeverStop, bErrIsTerminal);
		UUDPSender::CloseUDPSender();
		return {ExitCode, Out.str(), Err.str()};
	}

	std::string Text(const FPinValue& Value)
	{
		return TestSupport::ToUtf8(std::get<FString>(Value));
	}

	std::vector<std::string> DrainTexts(TestSupport::FLoopbackReceiver& Receiver)
	{
		std::vector<std::string> Received;
		while (const auto Datagram = Receiver.Receive(std::chrono::milliseconds(200)))
		{
			Received.emplace_back(Datagram->begin(), Datagram->end());
		}
		return Received;
	}

	const std::string Neutral = "x00000y00000z00000u00000v00000w00000";

	// One input (GameInputs' index) of each motion command, as the wire carries it (counts of
	// 1024), read by the decoder.
	std::vector<int> OnTheWire(const std::vector<std::string>& Commands, const std::size_t Input)
	{
		std::vector<int> Values;
		Values.reserve(Commands.size());
		for (const std::string& Command : Commands)
		{
			const FDecodedDatagram Decoded = DecodeDatagram(std::span(reinterpret_cast<const std::uint8_t*>(Command.data()), Command.size()));
			EXPECT_EQ(Decoded.Kind, EDatagramKind::Motion) << Command;
			Values.push_back(Decoded.Axes[GameInputs[Input].WireField]);
		}
		return Values;
	}

	FCallStatement Call(const std::string& Line)
	{
		return std::get<FCallStatement>(*ParseScriptLine(Line, 1));
	}

	// From a run's summary: the motion commands that went out and the deadlines skipped.
	struct FRunSummary
	{
		std::size_t Sent = 0;
		std::size_t Skipped = 0;
	};

	FRunSummary SummaryOf(const std::string& Out)
	{
		const std::optional<TestSupport::FGroups> Match = TestSupport::SearchFirst(Out, R"(sent (\d+) motion commands, .* (\d+) deadlines skipped)");
		EXPECT_TRUE(Match) << Out;
		return Match ? FRunSummary{std::stoul(*(*Match)[1]), std::stoul(*(*Match)[2])} : FRunSummary{};
	}

	// Every command a run sent arrived, and each tick of Seconds at Hz was either sent or, when
	// the process was too late for it, skipped: how many were sent depends on the machine.
	void ExpectEveryTickSentOrSkipped(const std::string& Out, std::size_t Received, double Seconds, double Hz)
	{
		const FRunSummary Summary = SummaryOf(Out);
		EXPECT_EQ(Received, Summary.Sent) << Out;
		EXPECT_GE(static_cast<double>(Summary.Sent + Summary.Skipped), std::floor(Seconds * Hz) + 1.0) << Out;
	}
}

TEST(DriveScript, OmittedPinsTakeTheBlueprintDefaults)
{
	const FCallStatement Start = Call("StartUDPSender Rig");
	ASSERT_EQ(Start.Args.size(), 4u);
	EXPECT_EQ(Text(Start.Args[0]), "Rig");
	EXPECT_EQ(Text(Start.Args[1]), "");
	EXPECT_EQ(Text(Start.Args[2]), "192.168.1.101");
	EXPECT_EQ(std::get<int32>(Start.Args[3]), 11000);
	const FCallStatement Send = Call("SetSendData");
	EXPECT_EQ(std::get<FVector>(Send.Args[0]), FVector::ZeroVector);
	EXPECT_EQ(std::get<FVector>(Send.Args[1]), FVector::ZeroVector);
	EXPECT_FALSE(std::get<bool>(Call("SetStopData").Args[0]));
}

TEST(DriveScript, ArgumentsByPositionOrByPinName)
{
	const FCallStatement Named = Call("StartUDPSender \"\" RemotePort=9000 IPConfig=\"Rig/UDP.txt\"  # a comment");
	EXPECT_EQ(Text(Named.Args[0]), "");
	EXPECT_EQ(Text(Named.Args[1]), "Rig/UDP.txt");
	EXPECT_EQ(Text(Named.Args[2]), "192.168.1.101");
	EXPECT_EQ(std::get<int32>(Named.Args[3]), 9000);
	const FCallStatement Send = Call("SetSendData rotate=0,0,-2.5 move=1,+2,3e1");
	EXPECT_EQ(std::get<FVector>(Send.Args[0]), FVector(1, 2, 30)) << "move first, whatever the order on the line";
	EXPECT_EQ(std::get<FVector>(Send.Args[1]), FVector(0, 0, -2.5));
	const struct
	{
		const char* Line;
		bool bExpected;
	} Booleans[] = {{"SetStopData true", true}, {"SetStopData false", false}, {"SetStopData 1", true}, {"SetStopData -7", true},
		{"SetStopData 0", false}, {"SetStopData isStop=2", true}};
	for (const auto& Case : Booleans)
	{
		EXPECT_EQ(std::get<bool>(Call(Case.Line).Args[0]), Case.bExpected) << Case.Line;
	}
	EXPECT_EQ(Text(Call("ZarnUDPSender_SendStr \"hello world\"").Args[0]), "hello world");
	EXPECT_FALSE(ParseScriptLine("   # only a comment", 1));
	EXPECT_FALSE(ParseScriptLine("", 1));
	EXPECT_DOUBLE_EQ(std::get<FSleepStatement>(*ParseScriptLine("Sleep 0.25", 1)).Seconds, 0.25);
}

TEST(DriveScript, BadLinesStopTheRunBeforeThemAndNameTheLine)
{
	// One byte over the longest line a script may have.
	const std::string LongLine = "ZarnUDPSender_SendStr " + std::string(4097 - 22, 'a');
	const struct
	{
		std::string Line;
		const char* Message;
	} Cases[] = {
		{LongLine, "line 2: longer than 4096 bytes"},
		{"StartUDPSender a b c 2147483648", "line 2: pin RemotePort (int32) cannot take '2147483648'"},
		{"StartUDPSender a b c -2147483649", "line 2: pin RemotePort (int32) cannot take '-2147483649'"},
		{"SetSendDta 1,2,3", "line 2: unknown function 'SetSendDta'"},
		{"setsenddata 1,2,3", "line 2: unknown function 'setsenddata'"},
		{"SetSendData mov=1,2,3", "line 2: SetSendData has no pin mov"},
		{"SetSendData 1,2", "line 2: pin move (FVector) cannot take '1,2': write a vector as X,Y,Z"},
		{"SetSendData 1,2,nan", "line 2: pin move (FVector) cannot take '1,2,nan'"},
		{"SetStopData maybe", "line 2: pin isStop (bool) cannot take 'maybe'"},
		{"StartUDPSender a b c 99999999999", "line 2: pin RemotePort (int32) cannot take '99999999999'"},
		{"SetStopData true false", "line 2: SetStopData takes 1 argument(s), 'false' is one too many"},
		{"SetStopData isStop=1 isStop=0", "line 2: pin isStop is given twice"},
		{"StartUDPSender RemoteIP=1.2.3.4 Rig", "line 2: 'Rig' follows a named pin"},
		{"ZarnUDPSender_SendStr \"open", "line 2: the quote opened at column 23 is not closed"},
		{"Sleep soon", "line 2: Sleep takes one number of seconds"},
		{"StartUDPSender \"my rig\" 127.0.0.1 47041", "line 2: StartUDPSender's pins look shifted: the address 127.0.0.1 stands in IPConfig, where "
														"the IP configuration file's name goes, and the port 47041 in RemoteIP; with no IP configuration "
														"file, write \"\" in its place: StartUDPSender \"my rig\" \"\" 127.0.0.1 47041"},
	};
	for (const auto& Case : Cases)
	{
		const FDriveRun Run = Drive({"run", "-"}, "CloseUDPSender\n" + Case.Line + "\nZarnUDPSender_SendStr never\n");
		EXPECT_EQ(Run.ExitCode, 2) << Case.Line.substr(0, 60);
		EXPECT_NE(Run.Err.find(Case.Message), std::string::npos) << Run.Err;
		EXPECT_EQ(Run.Out, "") << "the line after the bad one never runs";
	}
	// The ends of int32 themselves are numbers a pin takes: the plug-in, not the script, refuses them as ports.
	for (const char* Port : {"-2147483648", "2147483647"})
	{
		const FDriveRun Run = Drive({"run", "-"}, std::string("StartUDPSender Rig \"\" 127.0.0.1 ") + Port + "\n");
		EXPECT_EQ(Run.ExitCode, 1) << Port << ": " << Run.Err;
		EXPECT_EQ(Run.Err.find("cannot take"), std::string::npos) << Port << ": " << Run.Err;
	}
}

// Every way towards a destination that is not one rig's is refused as the plug-in would work it
// out (the port suffix, the IP configuration file and the pins together), and so is a dry run
// over its own recording, a guard too wide to guard, or input that would be read otherwise than
// meant (a decimal comma, a brake neither on nor off, a script's pins shifted by a missing ""):
// exit 2, a message that says what to do, and nothing at the receiver. (127.255.255.255 is
// loopback's broadcast address on every machine.)
TEST(DriveSafety, EveryRefusalComesBeforeAnythingIsSentOrWritten)
{
	const TestSupport::FScopedProjectDir Folder;
	Folder.WriteContentFile("broadcast.txt", "RemoteIP:127.255.255.255\n");
	const std::string RecordingPath = (Folder.Root() / "recording.csv").string();
	const std::string Recording = "0,0,0,9.80665,0,0,0\n0.2,1,0,9.80665,0,0,0\n";
	std::ofstream(RecordingPath) << Recording;
	std::filesystem::create_symlink(RecordingPath, Folder.Root() / "link.csv");
	TestSupport::FLoopbackReceiver Receiver;
	const std::string Port = std::to_string(Receiver.Port());
	const auto Wave = [&Port](std::vector<std::string> More) {
		std::vector<std::string> Args = {"wave", "--port", Port, "--limits", "100,80,50,10,12,20", "--axis", "move.Z", "--amplitude", "1", "--frequency",
			"1", "--seconds", "0.2"};
		Args.insert(Args.end(), More.begin(), More.end());
		return Args;
	};
	const auto DryRunInto = [&RecordingPath](std::vector<std::string> Output) {
		std::vector<std::string> Args = {"cue", RecordingPath, "--limits", "100,80,50,10,12,20"};
		Args.insert(Args.end(), Output.begin(), Output.end());
		return Args;
	};
	// 0,5 where 0.5 was meant, and brakes of 0.5 and -1.
	const std::string CommaPath = (Folder.Root() / "comma.csv").string();
	std::ofstream(CommaPath) << "time,mx,my,mz,rx,ry,rz\n0,0,0,0,0,0,0\n0.2,0,0,0,5,0,0,0\n";
	const std::string HalfBrakePath = (Folder.Root() / "half-brake.csv").string();
	std::ofstream(HalfBrakePath) << "0,0,0,9.80665,0,0,0,1\n0.2,1,0,9.80665,0,0,0,0.5\n";
	const std::string NegativeBrakePath = (Folder.Root() / "negative-brake.csv").string();
	std::ofstream(NegativeBrakePath) << "0,0,0,0,0,0,0,-1\n0.2,0,0,5,0,0,0,0\n";
	const auto Play = [&Port](const char* Command, const std::string& Path) {
		return std::vector<std::string>{Command, Path, "--ip", "127.0.0.1", "--port", Port, "--limits", "100,80,50,10,12,20"};
	};
	const std::string Dotted = (Folder.Root() / "." / "recording.csv").string();
	const std::string Refused = ". Give the rig's own address, or pass --allow-broadcast if that is meant; nothing was sent";
	const struct
	{
		const char* Why;
		std::vector<std::string> Args;
		std::string Script; // standard input
		std::string Said;
	} Cases[] = {
		{"a broadcast --ip with a port suffix", Wave({"--ip", "127.255.255.255:9"}),  "",
			"--ip 127.255.255.255:9 is a broadcast address: every controller on the network would move" + Refused},
		{"a broadcast from the IP configuration file", Wave({"--ip", "127.0.0.1", "--ipconfig", "broadcast.txt"}), "",
			"RemoteIP 127.255.255.255 from the IP configuration file broadcast.txt is a broadcast address"},
		{"a multicast group", Wave({"--ip", "239.1.1.1"}), "", "--ip 239.1.1.1 is a multicast group: every controller that joined it would move" + Refused},
		{"the unspecified address", Wave({"--ip", "0.0.0.0"}), "", "--ip 0.0.0.0 is the unspecified address"},
		{"a script's broadcast with a port suffix", {"run", "-"}, "StartUDPSender Rig \"\" 127.255.255.255:1 " + Port + "\nSetStopData true\n",
			"line 1: 127.255.255.255:1 is a broadcast address"},
		{"a script's broadcast from the IP configuration file", {"run", "-"},
			"StartUDPSender Rig \"\" 127.0.0.1 " + Port + "\nSetStopData true\nStartUDPSender Rig broadcast.txt 127.0.0.1 " + Port + "\n",
			"line 3: RemoteIP 127.255.255.255 from the IP configuration file broadcast.txt is a broadcast address"},
		{"a dry run into its recording by another name", DryRunInto({"--dry-run", Dotted}), "",
			"--dry-run " + Dotted + " is the recording itself, which writing it would destroy: name another file; nothing was sent"},
		{"a dry run into a link to its recording", DryRunInto({"--dry-run", (Folder.Root() / "link.csv").string()}), "", "is the recording itself"},
		{"a plot over the dry run's poses", DryRunInto({"--dry-run", (Folder.Root() / "poses.svg").string(), "--plot", (Folder.Root() / "." / "poses.svg").string()}), "",
			"is the --dry-run file, which writing it would destroy"},
		{"--guard-speed 1e308", Wave({"--ip", "127.0.0.1", "--guard-speed", "1e308"}), "",
			"--guard-speed: the guard takes 1 to 1000 mm/s, not 1e308: beyond that it would not guard the rig"},
		{"--guard-angular-acceleration 0.5", Wave({"--ip", "127.0.0.1", "--guard-angular-acceleration", "0.5"}), "",
			"--guard-angular-acceleration: the guard takes 2 to 4000 deg/s^2, not 0.5"},
		{"a profile's decimal comma", Play("profile", CommaPath), "",
			CommaPath + " line 3: 8 columns where the header has 7: write decimals with a point (0.5, not 0,5)"},
		{"a recording's brake of 0.5", Play("cue", HalfBrakePath), "", HalfBrakePath + " line 2: the brake (column 8) is 0 (off) or 1 (on), not '0.5'; nothing was sent"},
		{"a profile's brake of -1", Play("profile", NegativeBrakePath), "", NegativeBrakePath + " line 1: the brake (column 8) is 0 (off) or 1 (on), not '-1'"},
		{"a script's pins shifted by a missing \"\"", {"run", "-"}, "StartUDPSender Rig 127.0.0.1 " + Port + "\nSetStopData true\n",
			"line 1: StartUDPSender's pins look shifted: the address 127.0.0.1 stands in IPConfig, where the IP configuration file's name goes, and the port "
				+ Port + " in RemoteIP; with no IP configuration file, write \"\" in its place: StartUDPSender Rig \"\" 127.0.0.1 " + Port + "; nothing was sent"},
	};
	for (const auto& Case : Cases)
	{
		const FDriveRun Run = Drive(Case.Args, Case.Script);
		EXPECT_EQ(Run.ExitCode, 2) << Case.Why << ": " << Run.Err;
		EXPECT_NE(Run.Err.find(Case.Said), std::string::npos) << Case.Why << ": " << Run.Err;
		EXPECT_EQ(Run.Out, "") << Case.Why;
		EXPECT_TRUE(DrainTexts(Receiver).empty()) << Case.Why;
		EXPECT_FALSE(std::filesystem::exists(Folder.Root() / "poses.svg")) << Case.Why;
		std::ifstream File(RecordingPath);
		EXPECT_EQ(std::string(std::istreambuf_iterator<char>(File), {}), Recording) << Case.Why << ": the recording is untouched";
	}
}

// A script edited while it runs: the run executes the very text that was checked, not what the
// file holds later. The edit lies past the first read of the file, and comes during a Sleep far
// longer than writing it takes.
TEST(DriveSafety, AScriptEditedWhileItRunsRunsAsChecked)
{
	const TestSupport::FScopedProjectDir Folder;
	TestSupport::FLoopbackReceiver Receiver;
	const std::string Port = std::to_string(Receiver.Port());
	std::string Checked = "StartUDPSender Rig \"\" 127.0.0.1 " + Port + "\nZarnUDPSender_SendStr first\nSleep 2\n";
	for (int Line = 0; Line < 4000; ++Line)
	{
		Checked += "# the script goes on past what one read of the file takes in\n";
	}
	const std::string Path = (Folder.Root() / "script.txt").string();
	std::ofstream(Path) << Checked << "ZarnUDPSender_SendStr as-checked\n";
	std::optional<std::string> First;
	std::thread Editor([&] {
		if (const auto Datagram = Receiver.Receive(std::chrono::minutes(1)))
		{
			First.emplace(Datagram->begin(), Datagram->end());
			std::ofstream(Path) << Checked << "ZarnUDPSender_SendStr edited\nStartUDPSender Rig \"\" 127.255.255.255:1 " << Port << "\n";
		}
	});
	const FDriveRun Run = Drive({"run", Path});
	Editor.join();
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	EXPECT_EQ(First, "first");
	EXPECT_EQ(DrainTexts(Receiver), (std::vector<std::string>{"as-checked", Neutral})) << "and the closing neutral";
	EXPECT_EQ(Run.Out, "StartUDPSender: true\nZarnUDPSender_SendStr: true\nZarnUDPSender_SendStr: true\n");
}

// On a terminal the plug-in's messages are coloured by what they say (it shows them all in
// red): the start and a send green, a failure red, the address it read and the log plain.
TEST(DriveScript, OutputContract)
{
	for (const bool bTerminal : {false, true})
	{
		TestSupport::FLoopbackReceiver Receiver;
		const std::string Script = "StartUDPSender Rig \"\" 127.0.0.1 " + std::to_string(Receiver.Port()) + "\n"
			+ "SetPositionLimit 100,100,50\nSetRotationLimit 10,10,20\nSetSendData -25,12.5,60 3,-4.5,0.01\n"
			+ "ZarnUDPSender_SendStr hello\nSetSendData 0,0,0\nZarnUDPSender_SendStr \"\"\nZarnUDPSender_SendStr unreached\n";
		const FDriveRun Run = Drive({"run", "-"}, Script, nullptr, bTerminal);
		EXPECT_EQ(Run.ExitCode, 1) << "a call that fails is work that did not happen";
		EXPECT_EQ(Run.Out, "StartUDPSender: true\nZarnUDPSender_SendStr: true\nZarnUDPSender_SendStr: false\n");
		const auto Shown = [bTerminal](const std::string& Colour, const std::string& Text) {
			return (bTerminal ? Colour + Text + "\x1b[0m" : Text) + "\n";
		};
		const std::string Green = "\x1b[32m";
		const std::string Red = "\x1b[31m";
		const std::string ZeroBytes = "Socket is valid but the receiver received 0 bytes, make sure it is listening properly!";
		EXPECT_EQ(Run.Err, "RemoteAddress From Game.ini: [MyUDP] RemoteIP=, RemotePort= 0.000000\n" + Shown(Green, "UDP Sender Initialized Successfully!!!")
							   + Shown(Green, "UDP Send Succcess! INFO Sent =  hello") + "LogTemp: Error: " + ZeroBytes + "\n" + Shown(Red, ZeroBytes)
							   + "velomar-drive: line 7: ZarnUDPSender_SendStr failed (see the message above); the run stops here\n")
			<< (bTerminal ? "on a terminal" : "to a file");
		EXPECT_EQ(Receiver.Receive(), TestSupport::BytesOf("x00128y-0256z01024u-0460v00307w00000"));
		EXPECT_EQ(Receiver.Receive(), TestSupport::BytesOf("hello"));
		EXPECT_EQ(Receiver.Receive(), TestSupport::BytesOf(Neutral));
		EXPECT_EQ(Receiver.Receive(), TestSupport::BytesOf(Neutral)) << "the sender left open is closed with a final neutral command";
		EXPECT_FALSE(Receiver.Receive(std::chrono::milliseconds(50)));
	}
}

TEST(DriveScript, ScriptFileAndProjectDirectory)
{
	const TestSupport::FScopedProjectDir Project;
	TestSupport::FLoopbackReceiver Receiver;
	Project.WriteContentFile("UDP.txt", "RemoteIP:127.0.0.1\nRemotePort:" + std::to_string(Receiver.Port()) + "\n");
	const std::string ScriptPath = (Project.Root() / "bring-up.txt").string();
	std::ofstream(ScriptPath) << "StartUDPSender Rig UDP.txt\nSetStopData 1\n";
	// --project before the subcommand or after it.
	for (const std::vector<std::string>& Args : {std::vector<std::string>{"--project", Project.Root().string(), "run", ScriptPath},
			 std::vector<std::string>{"run", ScriptPath, "--project", Project.Root().string()}})
	{
		StandIn::SetProjectDir(FString(TEXT("/nonexistent")));
		const FDriveRun Run = Drive(Args);
		EXPECT_EQ(Run.Out, "StartUDPSender: true\n") << Args[0] << ": " << Run.Err;
		EXPECT_EQ(Receiver.Receive(), TestSupport::BytesOf("stop")) << Args[0];
		EXPECT_EQ(Receiver.Receive(), TestSupport::BytesOf("x00000y00000z00000u00000v00000w00000")) << "the closing neutral";
	}
	const FDriveRun Missing = Drive({"run", "/nonexistent/script.txt"});
	EXPECT_EQ(Missing.ExitCode, 2);
	EXPECT_NE(Missing.Err.find("cannot read the script /nonexistent/script.txt"), std::string::npos);
}

TEST(DriveList, MatchesTheGoldenFile)
{
	TestSupport::ExpectMatchesGolden("drive-list.txt", Drive({"list"}).Out);
}

// The demo's brake rows quote the very bytes that arrived, as the README shows them.
TEST(DriveDemo, TheBrakeRowsQuoteWhatArrived)
{
	const FDriveRun Run = Drive({"demo"});
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	EXPECT_NE(Run.Out.find("\n  isStop   true          \"stop\"                              ok\n"
						   "  isStop   false         \"run\"                               ok\n"),
		std::string::npos)
		<< Run.Out;
}

TEST(DriveWave, SendsPacedCommandsAndEndsAtNeutral)
{
	TestSupport::FLoopbackReceiver Receiver;
	const FDriveRun Run = Drive({"wave", "--ip", "127.0.0.1", "--port", std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20",
		"--axis", "move.Z", "--amplitude", "40", "--frequency", "2", "--seconds", "0.4", "--rate", "50"});
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	EXPECT_NE(Run.Out.find("motion commands, 0 failed, in"), std::string::npos) << Run.Out;
	const std::vector<std::string> Received = DrainTexts(Receiver);
	ExpectEveryTickSentOrSkipped(Run.Out, Received.size(), 0.4, 50.0);
	ASSERT_GE(Received.size(), 2u);
	EXPECT_EQ(Received.front(), Neutral) << "eases in from neutral";
	EXPECT_EQ(Received.back(), Neutral) << "ends at neutral";
	for (const std::string& Command : Received)
	{
		EXPECT_EQ(Command.substr(0, 12) + Command.substr(18), "x00000y00000u00000v00000w00000") << "only z moves: " << Command;
	}
}

// 8 deg at 0.5 Hz asks up to 2 pi 0.5 8 = 25.1 deg/s of a guard that allows 20: slowed, the
// wave still never swings past 8 deg (819 counts of a 10 deg limit), and the summary says the
// guard held it back and why (a busy machine's skipped ticks may read the asked speed a
// little lower, and add an asked acceleration to the line).
TEST(DriveWave, AWaveTheGuardSlowsIsNeverLargerThanAskedAndTheSummarySaysSo)
{
	TestSupport::FLoopbackReceiver Receiver;
	const FDriveRun Run = Drive({"wave", "--ip", "127.0.0.1", "--port", std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20",
		"--axis", "rotate.X", "--amplitude", "8", "--frequency", "0.5", "--seconds", "4", "--rate", "50"});
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	const std::vector<int> Rotation = OnTheWire(DrainTexts(Receiver), 3);
	ASSERT_FALSE(Rotation.empty());
	const auto [Lowest, Highest] = std::minmax_element(Rotation.begin(), Rotation.end());
	EXPECT_LE(std::max(-*Lowest, *Highest), 819);
	EXPECT_GE(std::max(-*Lowest, *Highest), 410) << "slowed, not stopped";
	EXPECT_TRUE(TestSupport::SearchFirst(Run.Out, R"(the guard held rotate\.X back by up to [0-9.]+ deg, 2[0-9.]+ deg/s asked where the guard allows 20[,:])").has_value())
		<< Run.Out;
	EXPECT_EQ(Run.Out.find("held move"), std::string::npos) << "only rotate.X moves: " << Run.Out;
}

TEST(DriveWave, RequiresLimitsAndAKnownAxis)
{
	EXPECT_EQ(Drive({"wave", "--axis", "move.Z", "--amplitude", "1", "--frequency", "1", "--seconds", "1"}).ExitCode, 2);
	const FDriveRun Run = Drive({"wave", "--limits", "1,1,1,1,1,1", "--axis", "move.W", "--amplitude", "1", "--frequency", "1", "--seconds", "1"});
	EXPECT_EQ(Run.ExitCode, 2);
	EXPECT_NE(Run.Err.find("move.X .. rotate.Z"), std::string::npos) << Run.Err;
}

TEST(DriveWave, StoppingEarlyEasesBackToNeutral)
{
	TestSupport::FLoopbackReceiver Receiver;
	std::atomic<bool> Stop{false};
	std::chrono::steady_clock::time_point Stopped;
	std::thread Stopper([&Stop, &Stopped] {
		std::this_thread::sleep_for(std::chrono::milliseconds(1500));
		Stopped = std::chrono::steady_clock::now();
		Stop.store(true);
	});
	const FDriveRun Run = Drive({"wave", "--ip", "127.0.0.1", "--port", std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20",
									"--axis", "rotate.X", "--amplitude", "8", "--frequency", "0.5", "--seconds", "30", "--rate", "50"},
		{}, &Stop);
	const auto Ended = std::chrono::steady_clock::now();
	Stopper.join();
	// The ease out takes a second and the park well under one: far less than the 28 s the
	// wave had left, however loaded the machine.
	EXPECT_LT(Ended - Stopped, std::chrono::seconds(15)) << "a 30 s wave ends soon after the stop";
	EXPECT_EQ(Run.ExitCode, 130);
	EXPECT_NE(Run.Out.find("(stopped by a signal, eased back to neutral)"), std::string::npos) << Run.Out;
	const std::vector<std::string> Received = DrainTexts(Receiver);
	ASSERT_GE(Received.size(), 3u);
	EXPECT_EQ(Received.back(), Neutral);
	// The ease-out: the rotation values just before the end fall towards zero, none jumps to zero from far away.
	const int Before = std::abs(std::stoi(Received[Received.size() - 2].substr(25, 5)));
	EXPECT_LE(Before, 64) << Received[Received.size() - 2];
}

TEST(DriveProfile, PlaysRowsAndBrakeChanges)
{
	const TestSupport::FScopedProjectDir Folder;
	TestSupport::FLoopbackReceiver Receiver;
	const std::string Path = (Folder.Root() / "ride.csv").string();
	std::ofstream(Path) << "time,mx,my,mz,rx,ry,rz,brake\n0,0,0,0,0,0,0,1\n0.2,50,0,0,0,0,0,1\n0.4,50,0,0,0,0,0,0\n";
	const FDriveRun Run = Drive({"profile", Path, "--ip", "127.0.0.1", "--port", std::to_string(Receiver.Port()), "--limits",
		"100,80,50,10,12,20", "--rate", "50"});
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	const std::vector<std::string> Received = DrainTexts(Receiver);
	ASSERT_GE(Received.size(), 4u);
	// The brake commands besides the motion: one at the start, one at the end.
	ExpectEveryTickSentOrSkipped(Run.Out, Received.size() - 2, 0.4, 50.0);
	EXPECT_EQ(Received.front(), "stop") << "the first row's brake";
	EXPECT_EQ(std::count(Received.begin(), Received.end(), "run"), 1) << "one change, one command, the last row's even when its tick was skipped";
	EXPECT_EQ(std::count(Received.begin(), Received.end(), "stop"), 1);
	EXPECT_EQ(Received.back(), Neutral);
	const FDriveRun Bad = Drive({"profile", "/nonexistent/ride.csv", "--limits", "1,1,1,1,1,1"});
	EXPECT_EQ(Bad.ExitCode, 2);
	EXPECT_NE(Bad.Err.find("cannot read the profile /nonexistent/ride.csv"), std::string::npos) << Bad.Err;
}

// A motion that never comes a wire step from neutral (a 1024th of its limit: 0.098 mm of
// move.X's 100) sends neutral commands only, and the summary says so where its count of
// commands sent would suggest motion; a motion that moves says nothing of the kind.
TEST(DriveMotion, AMotionThatNeverLeavesNeutralSaysSo)
{
	const TestSupport::FScopedProjectDir Folder;
	const auto Profile = [&Folder](const char* Name, const char* Rows) {
		const std::string Path = (Folder.Root() / Name).string();
		std::ofstream(Path) << "time,mx,my,mz,rx,ry,rz\n" << Rows;
		return std::vector<std::string>{"profile", Path};
	};
	const struct
	{
		const char* Why;
		std::vector<std::string> Args;
		bool bNeutral;
	} Cases[] = {
		{"a profile of zeros", Profile("zeros.csv", "0,0,0,0,0,0,0\n0.3,0,0,0,0,0,0\n"), true},
		{"a profile under a wire step", Profile("tiny.csv", "0,0,0,0,0,0,0\n0.3,0.09,0,0,0,0,0\n"), true},
		{"a wave of no amplitude", {"wave", "--axis", "move.Z", "--amplitude", "0", "--frequency", "1", "--seconds", "0.3"}, true},
		{"a profile that moves", Profile("moves.csv", "0,0,0,0,0,0,0\n0.3,5,0,0,0,0,0\n"), false},
	};
	const std::string Said = "every motion command went out at neutral, so the platform was held there: the motion asks less than a wire step "
							 "(a 1024th of the limit) of every input; check its values and their units (mm, deg) against the limits\n";
	for (const auto& Case : Cases)
	{
		TestSupport::FLoopbackReceiver Receiver;
		std::vector<std::string> Args = Case.Args;
		const std::vector<std::string> Sending{"--ip", "127.0.0.1", "--port", std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20"};
		Args.insert(Args.end(), Sending.begin(), Sending.end());
		const FDriveRun Run = Drive(Args);
		EXPECT_EQ(Run.ExitCode, 0) << Case.Why << ": " << Run.Err;
		const std::vector<std::string> Received = DrainTexts(Receiver);
		EXPECT_EQ(Received.size(), SummaryOf(Run.Out).Sent) << Case.Why;
		EXPECT_EQ(std::all_of(Received.begin(), Received.end(), [](const std::string& Command) { return Command == Neutral; }), Case.bNeutral)
			<< Case.Why;
		EXPECT_EQ(Run.Out.find(Said) != std::string::npos, Case.bNeutral) << Case.Why << ": " << Run.Out;
	}
}

// What a recording's columns are called in its error messages and in the plot of a dry run.
TEST(DriveCue, ThePlotNamesTheRecordingsColumnsAsTheMessagesDo)
{
	std::string Columns = "time";
	for (const FRecordingInput& Input : RecordingInputs)
	{
		Columns += ", " + std::string(Input.Name);
	}
	EXPECT_EQ(Columns, RecordingColumns);
}

// The cue's summary counts every datagram it sent, the last of the park too.
TEST(DriveCue, TheSummaryCountsEveryDatagramThatArrived)
{
	const TestSupport::FScopedProjectDir Folder;
	TestSupport::FLoopbackReceiver Receiver;
	const std::string Path = (Folder.Root() / "short.csv").string();
	std::ofstream(Path) << "0,0,0,9.80665,0,0,0\n0.2,2,0,9.80665,0,0,0\n";
	const FDriveRun Run = Drive({"cue", Path, "--ip", "127.0.0.1", "--port", std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20"});
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	EXPECT_EQ(DrainTexts(Receiver).size(), SummaryOf(Run.Out).Sent) << Run.Out;
}

// Each sample recording through the cue and the guard: poses within the limits, moving no
// faster than the guard allows, and back at neutral at the end.
TEST(DriveCue, DryRunsOfTheSampleRecordingsStayInLimitsAndEndAtNeutral)
{
	const TestSupport::FScopedProjectDir Folder;
	for (const char* Name : {"braking-stop", "lane-change", "bump"})
	{
		const std::string Poses = (Folder.Root() / (std::string(Name) + ".csv")).string();
		const FDriveRun Run = Drive({"cue", std::string(VELOMAR_RECORDINGS_DIR) + "/" + Name + ".csv", "--limits", "100,80,50,10,12,20", "--rate", "100",
			"--dry-run", Poses});
		ASSERT_EQ(Run.ExitCode, 0) << Name << ": " << Run.Err;
		std::ifstream File(Poses);
		std::string Line;
		std::getline(File, Line);
		EXPECT_EQ(Line, "time_s,move_x_mm,move_y_mm,move_z_mm,rotate_x_deg,rotate_y_deg,rotate_z_deg");
		std::array<double, 6> Previous{};
		std::array<double, 6> Last{};
		std::size_t Rows = 0;
		bool bMoved = false;
		while (std::getline(File, Line))
		{
			std::istringstream Cells(Line);
			std::string Cell;
			std::getline(Cells, Cell, ',');
			for (std::size_t Axis = 0; Axis < 6; ++Axis)
			{
				std::getline(Cells, Cell, ',');
				Last[Axis] = std::stod(Cell);
				const double Limit = std::array<double, 6>{100, 80, 50, 10, 12, 20}[Axis];
				EXPECT_LE(std::abs(Last[Axis]), Limit) << Name << ": " << Line;
				// The guard's defaults: 100 mm/s and 20 deg/s, at 100 rows a second, plus the rows' rounding.
				EXPECT_LE(std::abs(Last[Axis] - Previous[Axis]), (Axis < 3 ? 1.0 : 0.2) + 0.002) << Name << ": " << Line;
				bMoved = bMoved || std::abs(Last[Axis]) > 1.0;
			}
			Previous = Last;
			++Rows;
		}
		EXPECT_GT(Rows, 300u) << Name;
		EXPECT_TRUE(bMoved) << Name << " never moved the rig";
		EXPECT_EQ(Last, (std::array<double, 6>{})) << Name << " did not end at neutral";
	}
}

// A profile that steps from one end of move.X to the other between two rows at the same time,
// and a wave far beyond the limits with clipping allowed: the guard spreads each over time.
// No datagram moves further than the guard's 50 mm/s allows in its longest counted tick,
// 0.1 s: 5 mm of 100, 52 counts, against the 2048 of the step itself.
TEST(DriveMotion, EveryMotionGoesThroughTheGuard)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Path = (Folder.Root() / "step.csv").string();
	std::ofstream(Path) << "time,mx,my,mz,rx,ry,rz\n0,-100,0,0,0,0,0\n0.5,-100,0,0,0,0,0\n0.5,100,0,0,0,0,0\n1.5,100,0,0,0,0,0\n";
	const struct
	{
		const char* Name;
		std::vector<std::string> Args;
		double Seconds;
	} Runs[] = {
		{"a step in a profile", {"profile", Path, "--allow-clipping"}, 1.5},
		{"a wave of 1e308 mm", {"wave", "--axis", "move.X", "--amplitude", "1e308", "--frequency", "1", "--seconds", "2", "--allow-clipping"}, 2.0},
	};
	for (const auto& Run : Runs)
	{
		TestSupport::FLoopbackReceiver Receiver;
		std::vector<std::string> Args = Run.Args;
		const std::vector<std::string> Sending{"--ip", "127.0.0.1", "--port", std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20",
			"--rate", "50", "--guard-speed", "50"};
		Args.insert(Args.end(), Sending.begin(), Sending.end());
		const FDriveRun Drove = Drive(Args);
		EXPECT_EQ(Drove.ExitCode, 0) << Run.Name << ": " << Drove.Err;
		const std::vector<std::string> Received = DrainTexts(Receiver);
		ExpectEveryTickSentOrSkipped(Drove.Out, Received.size(), Run.Seconds, 50.0);
		ASSERT_GE(Received.size(), 2u) << Run.Name;
		int Last = 0;
		int Farthest = 0;
		for (const int Y : OnTheWire(Received, 0))
		{
			EXPECT_LE(std::abs(Y - Last), 52) << Run.Name << ": from " << Last << " to " << Y;
			Farthest = std::max(Farthest, std::abs(Y));
			Last = Y;
		}
		EXPECT_GT(Farthest, 100) << Run.Name << ": it moved";
		EXPECT_EQ(Received.back(), Neutral) << Run.Name;
	}
	EXPECT_EQ(Drive({"profile", Path, "--limits", "100,80,50,10,12,20", "--guard-speed", "0"}).ExitCode, 2) << "a guard that cannot move";
}

// However a script ends with the platform deflected, the ease to neutral starts from what was
// sent (the pose held at its limit, not the pose asked beyond it), leaves and arrives with no
// speed, and is never steeper than a smooth step over the second asked: 1.5 strokes a second,
// 1.5 * 1024 counts, over the time that really passed, each step counted as the guard counts
// it (at most MaxStepSeconds), and a count for the wire's rounding. A stalled tick moves
// further than one on time, and no further than its time allows.
TEST(DriveScript, TheEndingEaseStartsFromWhatWasSentAndIsFlatAtBothEnds)
{
	TestSupport::FStampingReceiver Receiver;
	ASSERT_TRUE(Receiver.AwaitStamps()) << "the kernel stamps arrivals";
	const std::string Script = "StartUDPSender Rig \"\" 127.0.0.1 " + std::to_string(Receiver.Port())
		+ "\nSetPositionLimit 100,80,50\nSetRotationLimit 10,12,20\nSetSendData 150,0,0 0,0,0\n";
	const FDriveRun Run = Drive({"run", "-"}, Script);
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	std::vector<TestSupport::FStampingReceiver::FArrival> Arrivals;
	while (auto Arrival = Receiver.Receive(std::chrono::milliseconds(200)))
	{
		Arrivals.push_back(std::move(*Arrival));
	}
	ASSERT_GE(Arrivals.size(), 3u);
	std::vector<std::string> Commands;
	Commands.reserve(Arrivals.size());
	for (const auto& Arrival : Arrivals)
	{
		Commands.push_back(Arrival.Text);
	}
	const std::vector<int> Y = OnTheWire(Commands, 0);
	ASSERT_EQ(Y.front(), 1024) << Commands.front() << ": move.X held at its 100 mm limit";
	EXPECT_EQ(Y.back(), 0);
	// The first and the last step of the ease each count at most 0.1 s of the 1.9 s its limits
	// need: 1.4 counts of the quintic.
	EXPECT_LE(std::abs(Y[1] - Y[0]), 2) << "leaves with no speed";
	EXPECT_LE(std::abs(Y[Y.size() - 2]), 2) << "arrives with no speed";
	for (std::size_t Index = 1; Index < Y.size(); ++Index)
	{
		EXPECT_LE(std::abs(Y[Index]), std::abs(Y[Index - 1])) << "never back out, step " << Index;
	}
	// The guard stepped for command K after command K - 1 arrived (the ease starts after the
	// script's own command, the first) and before command K did: from command J to command K
	// it counted no more than from the arrival before J's to K's, nor more than MaxStepSeconds
	// a step. Judged over every stretch, so that a stall early in one is not lost in it.
	constexpr double EaseSeconds = 1.0;
	std::string Steepest;
	for (std::size_t To = 1; To < Y.size() && Steepest.empty(); ++To)
	{
		for (std::size_t From = 0; From < To && Steepest.empty(); ++From)
		{
			const double Passed = std::chrono::duration<double>(Arrivals[To].At - Arrivals[From == 0 ? 0 : From - 1].At).count();
			const double Counted = std::min(Passed, FVelomarMotionGuard::MaxStepSeconds * static_cast<double>(To - From));
			const double Allowed = 1.5 * Counted / EaseSeconds * 1024.0 + 1.0;
			if (std::abs(Y[To] - Y[From]) > Allowed)
			{
				Steepest = "from command " + std::to_string(From) + " to " + std::to_string(To) + ": " + std::to_string(Y[From]) + " to "
					+ std::to_string(Y[To]) + " in " + std::to_string(Passed) + " s, at most " + std::to_string(Allowed) + " counts";
			}
		}
	}
	EXPECT_EQ(Steepest, "") << "steeper than the smooth step";
}

// A park that never ends is a fault to report once the longest park the guard's limits
// allowed has passed, not a wait for ever. Here the park is asked anew on every step, so that
// its ease starts again and never arrives: no driver run does that, and none can be made to
// hang on purpose. At these limits and the guard's defaults the longest park is 5.19375 s (the
// guard's own suite works it out for the same longest strokes); a stall of a second counts as
// 0.1 s, as the guard counts it, so that a stalled process is not taken for a fault.
TEST(DriveMotion, AParkThatNeverEndsIsAFaultNotAHang)
{
	const TestSupport::FScopedLimits Limits(FVector(100.0, 80.0, 50.0), FVector(10.0, 12.0, 20.0));
	FVelomarMotionGuard Guard;
	Guard.HoldAt(FVector(60.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0));
	Guard.Park();
	FParkWait Wait(Guard);
	int Steps = 0;
	for (; Wait.IsWaiting() && Steps < 1000; ++Steps)
	{
		Guard.Park();
		FVector Move;
		FVector Rotate;
		Guard.Step(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 1.0, Move, Rotate);
		Wait.Stepped(FGuardStep{1.0, false});
	}
	EXPECT_TRUE(Wait.IsOverdue());
	EXPECT_EQ(Steps, 52);
	std::ostringstream Err;
	Wait.ReportOverdue(Err, StoppedSending);
	EXPECT_NE(Err.str().find("the platform did not park within 5.2 s, the longest park the guard's limits allow: this is a fault; nothing more is sent"),
		std::string::npos)
		<< Err.str();
}

// With a rig's geometry the driver's motion stays within its legs: a full-stroke heave on a
// rig of 130 mm stroke, 30 mm of it kept to spare, is held back where the legs run out.
TEST(DriveMotion, AGeometryKeepsEveryPoseWithinTheRigsLegs)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string RigPath = (Folder.Root() / "rig.json").string();
	std::ofstream(RigPath) << R"({"stroke_mm": 130})";
	TestSupport::FLoopbackReceiver Receiver;
	const FDriveRun Drove = Drive({"wave", "--axis", "move.Z", "--amplitude", "50", "--frequency", "0.5", "--seconds", "2", "--ip", "127.0.0.1", "--port",
		std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20", "--geometry", RigPath, "--workspace-margin", "30"});
	EXPECT_EQ(Drove.ExitCode, 0) << Drove.Err;
	FVelomarRigGeometry Geometry;
	Geometry.Stroke = 130.0;
	const FVelomarRigModel Rig(Geometry);
	const Velomar::FGameLimits Limits{{100, 80, 50}, {10, 12, 20}};
	double Highest = 0.0;
	for (const std::string& Text : DrainTexts(Receiver))
	{
		const Velomar::FDecodedDatagram Decoded = Velomar::DecodeDatagram(std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
		ASSERT_EQ(Decoded.Kind, Velomar::EDatagramKind::Motion) << Text;
		const Velomar::FGamePose Pose = Velomar::ToGamePose(Decoded.Axes, Limits);
		const FVector Move(Pose.Move.X, Pose.Move.Y, Pose.Move.Z);
		const FVector Rotate(Pose.Rotate.X, Pose.Rotate.Y, Pose.Rotate.Z);
		// A count of 1024 on the wire is 0.05 mm of heave.
		EXPECT_GE(Rig.TightestMargin(Move, Rotate), 30.0 - 0.1) << Text;
		Highest = std::max(Highest, Pose.Move.Z);
	}
	EXPECT_GT(Highest, 20.0) << "it moved";
	EXPECT_LT(Highest, 45.0) << "and was held back before the 50 mm asked";
	const std::string BadPath = (Folder.Root() / "bad.json").string();
	std::ofstream(BadPath) << R"({"base_radius_mm": -5})";
	const FDriveRun Bad = Drive({"wave", "--axis", "move.Z", "--amplitude", "1", "--frequency", "1", "--seconds", "1", "--ip", "127.0.0.1", "--port",
		std::to_string(Receiver.Port()), "--limits", "100,80,50,10,12,20", "--geometry", BadPath});
	EXPECT_EQ(Bad.ExitCode, 2);
	EXPECT_NE(Bad.Err.find("base_radius_mm must be a finite number above 0"), std::string::npos) << Bad.Err;
	EXPECT_TRUE(DrainTexts(Receiver).empty()) << "nothing is sent with a bad geometry";
}

namespace
{
	// A clock for the driver's loops that never waits: each sleep wakes at its deadline, every
	// other one 12 ms late (a jittery machine), and the sleep numbered StallAt 3 s late (a
	// SIGSTOP, a machine that stopped the driver). At each wake it first takes what the
	// receiver got, each datagram with the time of the wake before the send, so that the
	// loopback queue stays short however fast the run goes.
	class FStallingClock
	{
	public:
		struct FSent
		{
			std::string Text;
			double Seconds; // the clock's time at the send
		};

		FStallingClock(TestSupport::FLoopbackReceiver& InReceiver, int InStallAt)
			: Receiver(InReceiver)
			, StallAt(InStallAt)
		{
		}

		FDriveClock Clock()
		{
			return {[this] { return Time; },
				[this](const FPacer::FClock::time_point Deadline)
				{
					Take();
					++Sleeps;
					using std::chrono::milliseconds;
					Time = std::max(Time, Deadline) + (Sleeps % 2 == 0 ? milliseconds(12) : milliseconds(0))
						+ (Sleeps == StallAt ? milliseconds(3000) : milliseconds(0));
				}};
		}

		const std::vector<FSent>& Sent()
		{
			Take();
			return Arrived;
		}

	private:
		void Take()
		{
			while (const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive(std::chrono::milliseconds(0)))
			{
				Arrived.push_back({std::string(Bytes->begin(), Bytes->end()), std::chrono::duration<double>(Time - Start).count()});
			}
		}

		TestSupport::FLoopbackReceiver& Receiver;
		const int StallAt;
		const FPacer::FClock::time_point Start = FPacer::FClock::now();
		FPacer::FClock::time_point Time = Start;
		int Sleeps = 0;
		std::vector<FSent> Arrived;
	};
}

// A wave, a cue and the ease home that ends a script, each stalled for 3 s mid-motion, with a
// guard slow enough (10 mm/s and 100 mm/s^2, 2 deg/s and 20 deg/s^2) that the motion is at its
// speed when the stall comes, and sends 12 ms late every other tick. Every step keeps to the
// guard's speed over the time that really passed since the send before (at most 0.1 s), plus
// a count of rounding, however the ticks were due; and the first send after the stall starts
// from the standstill the controller held: one 20 ms tick at the acceleration limit, 100 *
// 0.02^2 = 0.04 mm, where the guard's 0.1 s at the speed it had before the stall is 1 mm.
TEST(DriveMotion, AfterAStallMotionResumesFromRest)
{
	FVelomarGuardParameters Slow;
	Slow.MaxSpeed = FVector(10.0, 10.0, 10.0);
	Slow.MaxAcceleration = FVector(100.0, 100.0, 100.0);
	Slow.MaxAngularSpeed = FVector(2.0, 2.0, 2.0);
	Slow.MaxAngularAcceleration = FVector(20.0, 20.0, 20.0);
	constexpr std::array<double, 6> Limits{100.0, 80.0, 50.0, 10.0, 12.0, 20.0};
	constexpr std::array<double, 6> Speeds{10.0, 10.0, 10.0, 2.0, 2.0, 2.0};
	constexpr std::array<double, 6> Accelerations{100.0, 100.0, 100.0, 20.0, 20.0, 20.0};
	constexpr double Tick = 0.02;
	const std::atomic<bool> NeverStop{false};
	const FProfile Braking =
		FProfile::Load(std::string(VELOMAR_RECORDINGS_DIR) + "/braking-stop.csv", NeverStop, RecordingColumns, "the recording");
	const FWave Wave{"move.Z", 40.0, 0.5};
	const auto SenderTo = [&](const int Port, const FDriveClock& Clock) {
		return FSenderOptions{"127.0.0.1", Port, "", *ParseLimits("100,80,50,10,12,20"), Slow, std::nullopt, 0.0, false, Clock};
	};
	const struct
	{
		const char* Name;
		// Odd, so that the send before it is a late one, 32 ms after the one before.
		int StallAt;
		std::function<int(int Port, const FDriveClock& Clock, std::ostream& Out, std::ostream& Err)> Drive;
	} Cases[] = {
		{"a wave", 101,
			[&](int Port, const FDriveClock& Clock, std::ostream& Out, std::ostream& Err) {
				const FMotionRun Run{[&Wave](double T) { return Wave.Sample(T); }, 6.0, 1.0 / Tick, Wave.Peak(), false};
				return RunMotion(SenderTo(Port, Clock), Run, Out, Err, NeverStop);
			}},
		{"a cue", 151,
			[&](int Port, const FDriveClock& Clock, std::ostream& Out, std::ostream& Err)
			{ return RunCue(Braking, SenderTo(Port, Clock), 1.0 / Tick, FCueOptions{}, Out, Err, NeverStop); }},
		{"the ease home that ends a script", 281,
			[&](int Port, const FDriveClock& Clock, std::ostream& Out, std::ostream& Err) {
				std::istringstream Script("StartUDPSender Rig \"\" 127.0.0.1 " + std::to_string(Port)
					+ "\nSetPositionLimit 100,80,50\nSetRotationLimit 10,12,20\nSetSendData 60,0,0 5,0,0\n");
				return RunScript(Script, FScriptOptions{Slow, false, Clock}, Out, Err, NeverStop);
			}},
	};
	for (const auto& Case : Cases)
	{
		TestSupport::FLoopbackReceiver Receiver;
		FStallingClock Stalling(Receiver, Case.StallAt);
		std::ostringstream Out;
		std::ostringstream Err;
		EXPECT_EQ(Case.Drive(Receiver.Port(), Stalling.Clock(), Out, Err), 0) << Case.Name << ": " << Err.str();
		UUDPSender::CloseUDPSender();
		const std::vector<FStallingClock::FSent>& Sent = Stalling.Sent();
		ASSERT_GT(Sent.size(), static_cast<std::size_t>(Case.StallAt)) << Case.Name;
		EXPECT_EQ(Sent.back().Text, Neutral) << Case.Name;
		std::vector<std::string> Commands;
		Commands.reserve(Sent.size());
		for (const FStallingClock::FSent& One : Sent)
		{
			Commands.push_back(One.Text);
		}
		std::size_t Stalls = 0;
		for (std::size_t Input = 0; Input < 6; ++Input)
		{
			const std::vector<int> Counts = OnTheWire(Commands, Input);
			const double CountsPerUnit = 1024.0 / Limits[Input];
			const double FromRest = Accelerations[Input] * Tick * Tick * CountsPerUnit + 1.0;
			for (std::size_t Index = 1; Index < Counts.size(); ++Index)
			{
				const double Passed = Sent[Index].Seconds - Sent[Index - 1].Seconds;
				const int Step = std::abs(Counts[Index] - Counts[Index - 1]);
				const std::string Where = std::string(Case.Name) + ", " + std::string(GameInputs[Input].Name) + ", send " + std::to_string(Index)
					+ ": " + std::to_string(Counts[Index - 1]) + " to " + std::to_string(Counts[Index]) + " in " + std::to_string(Passed) + " s";
				EXPECT_LE(Step, Speeds[Input] * std::min(Passed, FVelomarMotionGuard::MaxStepSeconds) * CountsPerUnit + 1.0) << Where;
				if (Passed > 1.0)
				{
					Stalls += Input == 0 ? 1 : 0;
					EXPECT_LE(Step, FromRest) << Where << ": after the stall, from rest";
				}
			}
		}
		EXPECT_EQ(Stalls, 1u) << Case.Name << ": the stall is seen on the wire";
		// The stall came while it moved: the send before it stepped further than one from rest.
		double Moving = 0.0;
		for (std::size_t Input = 0; Input < 6; ++Input)
		{
			const std::vector<int> Counts = OnTheWire(Commands, Input);
			for (std::size_t Index = 2; Index < Counts.size(); ++Index)
			{
				if (Sent[Index].Seconds - Sent[Index - 1].Seconds > 1.0)
				{
					Moving = std::max(Moving, std::abs(Counts[Index - 1] - Counts[Index - 2])
							/ (Accelerations[Input] * Tick * Tick * 1024.0 / Limits[Input] + 1.0));
				}
			}
		}
		EXPECT_GT(Moving, 1.0) << Case.Name << ": moving when the stall came";
	}
}

// The ease home before a new start runs with the limits the first rig's last datagram was
// encoded with, and gives back those in force after: the new rig's 50 mm and 5 deg, on limits
// of 200 mm and 20 deg, are 50 / 200 * 1024 = 256 counts each, not the 512 of the first rig's
// 100 mm and 10 deg.
TEST(DriveScript, TheEaseBeforeANewStartGivesBackTheLimitsInForce)
{
	TestSupport::FLoopbackReceiver First;
	TestSupport::FLoopbackReceiver Second;
	const std::string Script = "StartUDPSender Rig \"\" 127.0.0.1 " + std::to_string(First.Port())
		+ "\nSetPositionLimit 100,80,50\nSetRotationLimit 10,12,20\nSetSendData 50,0,0 5,0,0\nSetPositionLimit 200,80,50\nSetRotationLimit 20,12,20\n"
		+ "StartUDPSender Rig \"\" 127.0.0.1 " + std::to_string(Second.Port()) + "\nSetSendData 50,0,0 5,0,0\n";
	const FDriveRun Run = Drive({"run", "-"}, Script);
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	const std::vector<std::string> ToFirst = DrainTexts(First);
	ASSERT_GE(ToFirst.size(), 2u);
	EXPECT_EQ(OnTheWire({ToFirst.front()}, 0), std::vector<int>{512}) << "move.X 50 of 100 mm";
	EXPECT_EQ(OnTheWire({ToFirst.front()}, 3), std::vector<int>{512}) << "rotate.X 5 of 10 deg";
	EXPECT_EQ(ToFirst.back(), Neutral) << "eased home before the new start";
	const std::vector<std::string> ToSecond = DrainTexts(Second);
	ASSERT_FALSE(ToSecond.empty());
	EXPECT_EQ(OnTheWire({ToSecond.front()}, 0), std::vector<int>{256}) << "move.X 50 of 200 mm";
	EXPECT_EQ(OnTheWire({ToSecond.front()}, 3), std::vector<int>{256}) << "rotate.X 5 of 20 deg";
}
