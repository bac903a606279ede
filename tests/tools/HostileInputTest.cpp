// Hostile input to the real programs, each row one process: what it exits with, what it says,
// and that nothing, or only motion eased back to neutral, reached a loopback receiver.
#include "TestSupport.h"
#include "UserText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
	const std::string Neutral = "x00000y00000z00000u00000v00000w00000";

	// How long a test waits for a program to reach a moment it reaches at once on any machine:
	// only a fault runs it out.
	constexpr std::chrono::seconds Patience{60};

	struct FProcessRun
	{
		int ExitCode = -1;
		std::string Err;
	};

	// Waits for Ready(Child), polling for it within the test's patience.
	void WaitFor(const std::function<bool()>& Ready)
	{
		for (const auto GiveUp = std::chrono::steady_clock::now() + Patience; !Ready() && std::chrono::steady_clock::now() < GiveUp;)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}

	// Waits until Child runs Program with its own handler for Signal: a signal sooner would
	// meet its start-up, not what the program does.
	void WaitUntilCatching(pid_t Child, const std::string& Program, int Signal)
	{
		const std::filesystem::path Process = "/proc/" + std::to_string(Child);
		WaitFor([&] {
			std::error_code Error;
			if (!std::filesystem::equivalent(Process / "exe", Program, Error))
			{
				return false;
			}
			std::ifstream Status(Process / "status");
			for (std::string Line; std::getline(Status, Line);)
			{
				if (Line.rfind("SigCgt:", 0) == 0)
				{
					return ((std::stoull(Line.substr(7), nullptr, 16) >> (Signal - 1)) & 1U) != 0;
				}
			}
			return false;
		});
	}

	// Waits until Child waits for input it has not got: the driver's reads wait in a ppoll,
	// which a stop signal ends.
	void WaitUntilWaitingForInput(pid_t Child)
	{
		WaitFor([Child] {
			std::ifstream Call("/proc/" + std::to_string(Child) + "/syscall");
			std::string Number;
			return Call >> Number && Number == std::to_string(SYS_ppoll);
		});
	}

	// Runs Program with Args, standard input from InputPath (or /dev/null), standard output to
	// a pipe that is closed at once when bCloseOut (the reader went away), else to OutPath.
	// Signal, when non-zero, is sent once Ready(Child) has returned, which waits for the moment
	// the signal is meant for, however long the program takes to get there; a SIGSTOP is
	// followed by a SIGCONT a second later. Without a Ready, the signal is sent at once to a
	// child that starts with it blocked: it is pending when the program installs its handlers.
	FProcessRun RunProgram(const std::string& Program, const std::vector<std::string>& Args, const std::string& InputPath, bool bCloseOut,
		int Signal, const std::function<void(pid_t)>& Ready, const char* OutPath = "/dev/null")
	{
		const std::filesystem::path ErrPath = std::filesystem::temp_directory_path() / ("velomar-hostile-" + std::to_string(::getpid()) + ".err");
		int OutPipe[2] = {-1, -1};
		if (bCloseOut && ::pipe(OutPipe) != 0)
		{
			return {};
		}
		sigset_t Blocked;
		sigset_t Before;
		::sigemptyset(&Blocked);
		if (Signal != 0 && !Ready)
		{
			::sigaddset(&Blocked, Signal);
		}
		::pthread_sigmask(SIG_BLOCK, &Blocked, &Before);
		const pid_t Child = ::fork();
		if (Child != 0)
		{
			::pthread_sigmask(SIG_SETMASK, &Before, nullptr);
		}
		if (Child == 0)
		{
			const int In = ::open(InputPath.empty() ? "/dev/null" : InputPath.c_str(), O_RDONLY);
			const int Out = bCloseOut ? OutPipe[1] : ::open(OutPath, O_WRONLY);
			const int Err = ::open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			::dup2(In, 0);
			::dup2(Out, 1);
			::dup2(Err, 2);
			if (bCloseOut)
			{
				::close(OutPipe[0]);
			}
			std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
			for (const std::string& Arg : Args)
			{
				Argv.push_back(const_cast<char*>(Arg.c_str()));
			}
			Argv.push_back(nullptr);
			::execv(Program.c_str(), Argv.data());
			::_exit(127);
		}
		if (bCloseOut)
		{
			::close(OutPipe[0]);
			::close(OutPipe[1]);
		}
		if (Signal != 0)
		{
			if (Ready)
			{
				Ready(Child);
			}
			::kill(Child, Signal);
			if (Signal == SIGSTOP)
			{
				std::this_thread::sleep_for(std::chrono::seconds(1));
				::kill(Child, SIGCONT);
			}
		}
		int Status = 0;
		::waitpid(Child, &Status, 0);
		std::ifstream ErrFile(ErrPath);
		FProcessRun Run{WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status),
			std::string(std::istreambuf_iterator<char>(ErrFile), std::istreambuf_iterator<char>())};
		std::filesystem::remove(ErrPath);
		return Run;
	}

	std::vector<std::string> Drain(TestSupport::FLoopbackReceiver& Receiver)
	{
		std::vector<std::string> Texts;
		while (const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive(std::chrono::milliseconds(100)))
		{
			Texts.emplace_back(Bytes->begin(), Bytes->end());
		}
		return Texts;
	}

	// Motion that eases out: the last command is neutral and the one before it is near neutral.
	bool EndsEasedAtNeutral(const std::vector<std::string>& Received)
	{
		std::vector<std::string> Motion;
		for (const std::string& Text : Received)
		{
			if (Text.size() == 36)
			{
				Motion.push_back(Text);
			}
		}
		if (Motion.empty() || Motion.back() != Neutral)
		{
			return false;
		}
		for (std::size_t Field = 0; Motion.size() >= 2 && Field < 6; ++Field)
		{
			if (std::abs(std::stoi(Motion[Motion.size() - 2].substr(Field * 6 + 1, 5))) > 64)
			{
				return false;
			}
		}
		return true;
	}

	// The guard's speeds that the driver's rows are given, and the limits of their scripts: no
	// step between two commands may be larger than the guard moves in its longest tick, 0.1 s.
	const std::vector<std::string> GuardSpeeds = {"--guard-speed", "100", "--guard-angular-speed", "20"};
	constexpr double Speeds[6] = {100.0, 100.0, 100.0, 20.0, 20.0, 20.0};
	// Wire field order x..w carries move.Y, move.X, move.Z, rotate.Y, rotate.X, rotate.Z.
	constexpr double WireLimits[6] = {100.0, 100.0, 50.0, 10.0, 10.0, 20.0};

	// The largest step of any field between consecutive motion commands, in 1024ths.
	bool StepsWithinTheGuard(const std::vector<std::string>& Received, std::string& Why)
	{
		const std::string* Previous = nullptr;
		for (const std::string& Text : Received)
		{
			if (Text.size() != 36)
			{
				continue;
			}
			for (std::size_t Field = 0; Previous != nullptr && Field < 6; ++Field)
			{
				const int Step = std::abs(std::stoi(Text.substr(Field * 6 + 1, 5)) - std::stoi(Previous->substr(Field * 6 + 1, 5)));
				const double Allowed = Speeds[Field] * 0.1 / WireLimits[Field] * 1024.0 + 1.0;
				if (Step > Allowed)
				{
					Why = *Previous + " then " + Text;
					return false;
				}
			}
			Previous = &Text;
		}
		return true;
	}

	enum class EReached
	{
		Nothing,
		EasedMotion,
		// Eased, and no step larger than the guard allows.
		GuardedMotion,
		// The script's own pose, left where it was.
		LeftDeflected,
	};

	struct FHostileCase
	{
		const char* Why;
		std::vector<std::string> Args; // PORT stands for the receiver's port, SCRIPT for the script file
		std::string Script;
		int Signal;
		int ExpectedExit;
		const char* Said;
		EReached Reached;
		// The signal is pending as the program installs its handlers, before it starts its work.
		bool bAtStart = false;
		bool bCloseOut = false;
		const char* OutPath = "/dev/null";
	};
}

TEST(HostileInput, EveryRowExitsTruthfullyAndLeavesTheRigAtNeutral)
{
	const std::string Deflect = "SetPositionLimit 100,100,50\nSetRotationLimit 10,10,20\nStartUDPSender Rig \"\" 127.0.0.1 PORT\nSetSendData 0,0,40 5,0,0\n";
	const std::vector<std::string> Wave = {"wave", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20", "--axis", "move.Z"};
	const auto WaveWith = [&Wave](std::vector<std::string> More) {
		std::vector<std::string> Args = Wave;
		Args.insert(Args.end(), More.begin(), More.end());
		return Args;
	};
	const std::string Open = "SetPositionLimit 100,100,50\nSetRotationLimit 10,10,20\nStartUDPSender Rig \"\" 127.0.0.1 PORT\n";
	std::vector<std::string> Run = {"run", "SCRIPT"};
	Run.insert(Run.end(), GuardSpeeds.begin(), GuardSpeeds.end());
	const std::string LongLine = "ZarnUDPSender_SendStr " + std::string(std::size_t{10} * 1024 * 1024, 'a') + "\n";
	const FHostileCase Cases[] = {
		{"a typo on the last line", {"run", "SCRIPT"}, Deflect + "SetStopData maybe\n", 0, 2, "line 5: pin isStop", EReached::Nothing},
		{"an unclosed quote", {"run", "SCRIPT"}, Deflect + "ZarnUDPSender_SendStr \"oops\n", 0, 2, "is not closed", EReached::Nothing},
		{"a 10 MB line", {"run", "SCRIPT"}, Deflect + LongLine, 0, 2, "longer than 4096 bytes", EReached::Nothing},
		{"Sleep 1e308", {"run", "SCRIPT"}, Deflect + "Sleep 1e308\n", 0, 2, "Sleep takes one number of seconds from 0 to 86400", EReached::Nothing},
		{"Sleep nan", {"run", "SCRIPT"}, Deflect + "Sleep nan\n", 0, 2, "Sleep takes", EReached::Nothing},
		{"a 7th vector value", {"run", "SCRIPT"}, Deflect + "SetSendData 0,0,1,2 0,0,0\n", 0, 2, "write a vector as X,Y,Z", EReached::Nothing},
		{"control bytes are escaped", {"run", "SCRIPT"}, "Bogus\x1b[2J\n", 0, 2, "unknown function 'Bogus\\x1B[2J'", EReached::Nothing},
		{"a call that fails", {"run", "SCRIPT"}, "StartUDPSender Rig \"\" 300.1.1.1 PORT\nSetStopData true\n", 0, 1,
			"line 1: StartUDPSender failed", EReached::Nothing},
		{"SIGINT in a long Sleep", {"run", "SCRIPT"}, Deflect + "Sleep 1e4\n", SIGINT, 130, "stopped by a signal", EReached::EasedMotion},
		{"SIGTERM in a long Sleep", {"run", "SCRIPT"}, Deflect + "Sleep 1e4\n", SIGTERM, 130, "stopped by a signal", EReached::EasedMotion},
		{"SIGHUP in a long Sleep", {"run", "SCRIPT"}, Deflect + "Sleep 1e4\n", SIGHUP, 130, "stopped by a signal", EReached::EasedMotion},
		{"SIGQUIT in a long Sleep", {"run", "SCRIPT"}, Deflect + "Sleep 1e4\n", SIGQUIT, 130, "stopped by a signal", EReached::EasedMotion},
		{"SIGUSR1 in a long Sleep", {"run", "SCRIPT"}, Deflect + "Sleep 1e4\n", SIGUSR1, 130, "stopped by a signal", EReached::EasedMotion},
		{"SIGUSR2 in a long Sleep", {"run", "SCRIPT"}, Deflect + "Sleep 1e4\n", SIGUSR2, 130, "stopped by a signal", EReached::EasedMotion},
		{"SIGALRM in a long Sleep", {"run", "SCRIPT"}, Deflect + "Sleep 1e4\n", SIGALRM, 130, "stopped by a signal", EReached::EasedMotion},
		{"limits lowered after a pose", Run, Open + "SetSendData 10,10,5 1,1,2\nSetPositionLimit 1,1,1\n", 0, 0, "eased to neutral from",
			EReached::GuardedMotion},
		{"limits raised after a full pose", Run, Open + "SetSendData 100,100,50 10,10,20\nSetPositionLimit 10000,10000,10000\n", 0, 0,
			"eased to neutral from", EReached::GuardedMotion},
		{"a full-stroke text", Run, Open + "ZarnUDPSender_SendStr x01024y01024z01024u01024v01024w01024\n", 0, 0, "eased to neutral from",
			EReached::GuardedMotion},
		{"a restart with a typo", Run, Open + "SetSendData 100,100,50 10,10,20\nStartUDPSender Rig \"\" 127.0.0.l PORT\n", 0, 1,
			"nothing went to the address it was given", EReached::GuardedMotion},
		{"a restart to port 0", Run, Open + "SetSendData 100,100,50 10,10,20\nStartUDPSender Rig \"\" 127.0.0.1 0\n", 0, 1,
			"line 5, before the new start: the platform started at line 3 was eased", EReached::GuardedMotion},
		{"a broadcast RemoteIP in a script", Run, "StartUDPSender Rig \"\" 127.255.255.255 PORT\nSetStopData true\n", 0, 2,
			"line 1: 127.255.255.255 is a broadcast address", EReached::Nothing},
		{"a broadcast --ip", {"wave", "--ip", "127.255.255.255", "--port", "PORT", "--limits", "100,80,50,10,12,20", "--axis", "move.Z", "--amplitude",
								 "1", "--frequency", "1", "--seconds", "1"},
			"", 0, 2, "--ip 127.255.255.255 is a broadcast address", EReached::Nothing},
		{"a mistyped --ip", {"wave", "--ip", "127.0.01", "--port", "PORT", "--limits", "100,80,50,10,12,20", "--axis", "move.Z", "--amplitude", "1",
								"--frequency", "1", "--seconds", "1"},
			"", 0, 2, "RemoteIP '127.0.01' (--ip) is not an IPv4 address: give four numbers from 0 to 255", EReached::Nothing},
		{"a --port beyond UDP's", {"wave", "--ip", "127.0.0.1", "--port", "70000", "--limits", "100,80,50,10,12,20", "--axis", "move.Z", "--amplitude", "1",
									  "--frequency", "1", "--seconds", "1"},
			"", 0, 2, "RemotePort 70000 (--port) is not a UDP port: give one from 1 to 65535", EReached::Nothing},
		{"a mistyped command", {"wav", "--ip", "127.0.0.1", "--port", "PORT"}, "", 0, 2,
			"'wav' is not a command: did you mean wave?\nvelomar-drive: the commands are run, wave, profile, cue, list, demo", EReached::Nothing},
		{"a mistyped option", {"wave", "--ip", "127.0.0.1", "--port", "PORT", "--limit", "100,80,50,10,12,20", "--axis", "move.Z", "--amplitude", "1",
								  "--frequency", "1", "--seconds", "1"},
			"", 0, 2, "'--limit' is not an option of wave: did you mean --limits?", EReached::Nothing},
		{"a folder as the script", {"run", "/"}, "", 0, 2, "the script / is a folder", EReached::Nothing},
		{"a byte-order mark", {"run", "SCRIPT"}, "\xEF\xBB\xBFSetStopData maybe\n", 0, 2, "line 1: pin isStop", EReached::Nothing},
		{"results on a full disk", Run, Open + "SetSendData 0,0,40 5,0,0\n", 0, 1, "writing the output failed", EReached::GuardedMotion, false,
			false, "/dev/full"},
		{"a close with the platform deflected", Run, Open + "SetSendData 0,0,40 5,0,0\nCloseUDPSender\n", 0, 0,
			"line 5: CloseUDPSender leaves the platform deflected (move.Z 40 mm, rotate.X 5 deg)", EReached::LeftDeflected},
		{"the reader of the output goes away", {"run", "SCRIPT"}, Deflect + "ZarnUDPSender_SendStr x\nSleep 1e4\n", 0, 130, "stopped by a signal",
			EReached::EasedMotion, false, true},
		{"wave --rate nan", WaveWith({"--amplitude", "10", "--frequency", "1", "--seconds", "1", "--rate", "nan"}), "", 0, 2, "--rate", EReached::Nothing},
		{"wave --rate 2000", WaveWith({"--amplitude", "10", "--frequency", "1", "--seconds", "1", "--rate", "2000"}), "", 0, 2,
			"--rate: commands per second are 1 to 1000, not 2000", EReached::Nothing},
		{"wave --seconds nan", WaveWith({"--amplitude", "10", "--frequency", "1", "--seconds", "nan"}), "", 0, 2, "--seconds", EReached::Nothing},
		{"wave --frequency nan", WaveWith({"--amplitude", "10", "--frequency", "nan", "--seconds", "1"}), "", 0, 2, "--frequency", EReached::Nothing},
		{"wave --amplitude inf", WaveWith({"--amplitude", "inf", "--frequency", "1", "--seconds", "1"}), "", 0, 2, "--amplitude", EReached::Nothing},
		{"wave --amplitude 1e308", WaveWith({"--amplitude", "1e308", "--frequency", "1", "--seconds", "1"}), "", 0, 2, "--allow-clipping",
			EReached::Nothing},
		{"a 7th limit", {"wave", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20,30", "--axis", "move.Z", "--amplitude", "1",
							"--frequency", "1", "--seconds", "1"},
			"", 0, 2, "--limits takes six numbers", EReached::Nothing},
		{"a zero limit on the driven axis", {"wave", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,100,0,10,10,20", "--axis", "move.Z",
												"--amplitude", "1", "--frequency", "1", "--seconds", "1"},
			"", 0, 2, "its limit is 0", EReached::Nothing},
		{"SIGTERM mid-wave", WaveWith({"--amplitude", "40", "--frequency", "0.5", "--seconds", "30"}), "", SIGTERM, 130, "", EReached::EasedMotion},
		{"a wave stalled for a second", WaveWith({"--amplitude", "40", "--frequency", "0.5", "--seconds", "2", "--guard-speed", "100"}), "", SIGSTOP, 0,
			"", EReached::GuardedMotion},
		{"SIGTERM mid-cue", {"cue", std::string(VELOMAR_RECORDINGS_DIR) + "/braking-stop.csv", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20"},
			"", SIGTERM, 130, "", EReached::EasedMotion},
		{"SIGTERM in a dry run that would never end", {"cue", "SCRIPT", "--limits", "100,80,50,10,12,20", "--dry-run", "/dev/null"},
			"0,0,0,9.80665,0,0,0\n1e308,0,0,9.80665,0,0,0\n", SIGTERM, 130, "", EReached::Nothing},
		{"SIGINT as the demo starts", {"demo"}, "", SIGINT, 130, "stopped by a signal: no verdict; nothing was sent", EReached::Nothing, true},
		{"SIGTERM as the demo starts", {"demo"}, "", SIGTERM, 130, "stopped by a signal: no verdict; nothing was sent", EReached::Nothing, true},
		{"cue with a bad preset", {"cue", std::string(VELOMAR_RECORDINGS_DIR) + "/bump.csv", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20",
									  "--preset", "wild"},
			"", 0, 2, "gentle, moderate or aggressive", EReached::Nothing},
		{"a plot that is neither SVG nor HTML", {"cue", std::string(VELOMAR_RECORDINGS_DIR) + "/bump.csv", "--limits", "100,80,50,10,12,20", "--dry-run",
													"/dev/null", "--plot", "plot.png"},
			"", 0, 2, "name it FILE.svg or FILE.html", EReached::Nothing},
		{"a plot without a dry run", {"cue", std::string(VELOMAR_RECORDINGS_DIR) + "/bump.csv", "--ip", "127.0.0.1", "--port", "PORT", "--limits",
										 "100,80,50,10,12,20", "--plot", "plot.svg"},
			"", 0, 2, "--plot requires --dry-run", EReached::Nothing},
		{"a plot into a folder that is not there", {"cue", std::string(VELOMAR_RECORDINGS_DIR) + "/bump.csv", "--limits", "100,80,50,10,12,20",
													   "--dry-run", "/dev/null", "--plot", "/nonexistent/plot.svg"},
			"", 0, 1, "writing /nonexistent/plot.svg failed", EReached::Nothing},
		{"cue with a bad recording", {"cue", "SCRIPT", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20"}, "0,0,0,9.8,0,0\n", 0, 2,
			"expected time, force forward", EReached::Nothing},
	};
	const TestSupport::FScopedProjectDir Folder;
	const std::string ScriptPath = (Folder.Root() / "script.txt").string();
	for (const FHostileCase& Case : Cases)
	{
		TestSupport::FLoopbackReceiver Receiver;
		const std::string Port = std::to_string(Receiver.Port());
		std::vector<std::string> Args = Case.Args;
		for (std::string& Arg : Args)
		{
			Arg = Arg == "PORT" ? Port : Arg == "SCRIPT" ? ScriptPath : Arg;
		}
		std::string Script = Case.Script;
		for (std::size_t At = 0; (At = Script.find("PORT", At)) != std::string::npos;)
		{
			Script.replace(At, 4, Port);
		}
		std::ofstream(ScriptPath, std::ios::binary) << Script;
		// A row that moves the platform is signalled once it has; any other once the program
		// catches the signal.
		std::vector<std::string> Received;
		const auto Ready = [&](pid_t Child) {
			if (Case.Reached == EReached::Nothing)
			{
				WaitUntilCatching(Child, VELOMAR_DRIVE_BINARY, Case.Signal);
			}
			else if (const std::optional<TestSupport::FBytes> First = Receiver.Receive(Patience))
			{
				Received.emplace_back(First->begin(), First->end());
			}
		};
		const FProcessRun Run = RunProgram(VELOMAR_DRIVE_BINARY, Args, "", Case.bCloseOut, Case.Signal,
			Case.bAtStart ? std::function<void(pid_t)>() : std::function<void(pid_t)>(Ready), Case.OutPath);
		const std::vector<std::string> Rest = Drain(Receiver);
		Received.insert(Received.end(), Rest.begin(), Rest.end());
		// The row's result, for the log: exit code, what arrived, the first line said.
		std::cout << "row: " << Case.Why << " | exit " << Run.ExitCode << " | " << Received.size() << " datagrams"
				  << (Received.empty() ? "" : ", the last " + Received.back()) << " | "
				  << Velomar::Printable(Run.Err.substr(0, Run.Err.find('\n')), 110) << "\n";
		EXPECT_EQ(Run.ExitCode, Case.ExpectedExit) << Case.Why << "\n" << TestSupport::ToUtf8(StandIn::FromUtf8(Run.Err.substr(0, 2000)));
		EXPECT_NE(Run.Err.find(Case.Said), std::string::npos) << Case.Why << ": " << Run.Err.substr(0, 2000);
		if (Case.Reached == EReached::Nothing)
		{
			EXPECT_TRUE(Received.empty()) << Case.Why << ": " << Received.size() << " datagrams, the first " << Received.front();
		}
		else if (Case.Reached == EReached::LeftDeflected)
		{
			EXPECT_TRUE(!Received.empty() && Received.back() != Neutral) << Case.Why << ": " << Received.size() << " datagrams";
		}
		else
		{
			EXPECT_TRUE(EndsEasedAtNeutral(Received)) << Case.Why << ": " << (Received.empty() ? "nothing" : Received.back());
		}
		if (std::string Why; Case.Reached == EReached::GuardedMotion)
		{
			EXPECT_TRUE(StepsWithinTheGuard(Received, Why)) << Case.Why << ": " << Why;
		}
	}
}

// Stopped once its first rows are checked, the demo gives no verdict and leaves its receiver
// at neutral, for SIGINT as for SIGTERM.
TEST(HostileInput, AStopMidDemoGivesNoVerdictAndLeavesItsReceiverAtNeutral)
{
	for (const int Signal : {SIGINT, SIGTERM})
	{
		const TestSupport::FScopedProjectDir Folder;
		const std::string OutPath = (Folder.Root() / "demo.out").string();
		std::ofstream(OutPath).close();
		const auto Shown = [&OutPath] {
			std::ifstream File(OutPath);
			return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
		};
		const auto FirstRowChecked = [&](pid_t) {
			const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
			while (Shown().find(" ok\n") == std::string::npos && std::chrono::steady_clock::now() < GiveUp)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
		};
		const FProcessRun Run = RunProgram(VELOMAR_DRIVE_BINARY, {"demo"}, "", false, Signal, FirstRowChecked, OutPath.c_str());
		const std::string Context = std::string("signal ") + ::strsignal(Signal);
		EXPECT_EQ(Run.ExitCode, 130) << Context << "\n" << Run.Err;
		EXPECT_NE(Shown().find(" ok\n"), std::string::npos) << Context << ": the signal came after the first checked row";
		EXPECT_NE(Run.Err.find("stopped by a signal: no verdict; the demo receiver was left at neutral"), std::string::npos) << Context << ": " << Run.Err;
		EXPECT_EQ(Shown().find("VERDICT"), std::string::npos) << Context;
	}
}

TEST(HostileInput, MonitorOptionsAndAFullDisk)
{
	const struct
	{
		const char* Why;
		std::vector<std::string> Args;
		int ExpectedExit;
		const char* Said;
	} Cases[] = {
		{"--seconds nan", {"--listen", "127.0.0.1:0", "--seconds", "nan"}, 2, "--seconds"},
		{"--count -1", {"--listen", "127.0.0.1:0", "--count", "-1"}, 2, "--count"},
		{"--plain --json", {"--listen", "127.0.0.1:0", "--plain", "--json", "--seconds", "0.2"}, 2, "excludes"},
		{"a 7th limit", {"--listen", "127.0.0.1:0", "--limits", "1,1,1,1,1,1,1", "--seconds", "0.2"}, 2, "--limits takes six numbers"},
		{"--count 0", {"--listen", "127.0.0.1:0", "--count", "0"}, 2, "--count: a number more than 0 is needed, not '0'"},
		{"a folder as the geometry", {"--listen", "127.0.0.1:0", "--limits", "100,80,50,10,12,20", "--geometry", "/", "--seconds", "0.2"}, 2,
			"the geometry / is a folder"},
		{"a misspelled geometry key", {"--listen", "127.0.0.1:0", "--limits", "100,80,50,10,12,20", "--geometry", "GEOMETRY", "--seconds", "0.2"}, 2,
			"unknown key 'stroke'"},
		// Output that cannot be written is work that failed, as the driver's plot is.
		{"a record on a full disk", {"--listen", "127.0.0.1:0", "--record", "/dev/full", "--seconds", "0.2", "--plain"}, 1, "has room"},
		{"a record into a folder that is not there", {"--listen", "127.0.0.1:0", "--record", "/nonexistent/r.csv", "--seconds", "0.2", "--plain"}, 1,
			"cannot write the record file /nonexistent/r.csv: check the folder exists"},
		{"a mistyped option", {"--listen", "127.0.0.1:0", "--limit", "100,80,50,10,12,20", "--seconds", "0.2"}, 2,
			"velomar-monitor: '--limit' is not an option: did you mean --limits?"},
		{"a host name for --http", {"--listen", "127.0.0.1:0", "--http", "localhost:47081", "--seconds", "0.2"}, 2,
			"--http takes [ADDR:]PORT, a dotted IPv4 address and a port from 0 to 65535, not 'localhost:47081' (for example 127.0.0.1:8080"},
		{"a host name for --listen", {"--listen", "localhost:0", "--seconds", "0.2"}, 2, "--listen: 'localhost:0' is not ADDR:PORT"},
		{"--allow-host without --http", {"--listen", "127.0.0.1:0", "--allow-host", "rig.local", "--seconds", "0.2"}, 2, "--allow-host requires --http"},
	};
	const TestSupport::FScopedProjectDir Folder;
	const std::string GeometryPath = (Folder.Root() / "rig.json").string();
	std::ofstream(GeometryPath) << R"({"stroke": 130})";
	for (const auto& Case : Cases)
	{
		std::vector<std::string> Args = Case.Args;
		std::replace(Args.begin(), Args.end(), std::string("GEOMETRY"), GeometryPath);
		const FProcessRun Run = RunProgram(VELOMAR_MONITOR_BINARY, Args, "", false, 0, {});
		EXPECT_EQ(Run.ExitCode, Case.ExpectedExit) << Case.Why << "\n" << Run.Err;
		EXPECT_NE(Run.Err.find(Case.Said), std::string::npos) << Case.Why << ": " << Run.Err;
	}
}

namespace
{
	// What the live view writes as it takes over the terminal, and as it gives it back.
	constexpr std::string_view EnterView = "\x1b[?1049h\x1b[?25l";
	constexpr std::string_view LeaveView = "\x1b[?25h\x1b[?1049l";

	// Runs the monitor on a pseudo-terminal, so that it shows its live view, and sends Signal
	// once the view is on the screen; returns everything it wrote to the terminal, and its exit
	// code. A monitor that writes nothing for the test's patience is killed.
	std::pair<int, std::string> MonitorOnTerminal(int Signal)
	{
		int Master = -1;
		const pid_t Child = ::forkpty(&Master, nullptr, nullptr, nullptr);
		if (Child == 0)
		{
			::execl(VELOMAR_MONITOR_BINARY, VELOMAR_MONITOR_BINARY, "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
			::_exit(127);
		}
		std::string Screen;
		bool bSignalled = false;
		char Buffer[4096];
		// To the end: the terminal reads as an error once the monitor has gone.
		for (pollfd Poll{Master, POLLIN, 0};;)
		{
			if (::poll(&Poll, 1, static_cast<int>(std::chrono::milliseconds(Patience).count())) <= 0)
			{
				::kill(Child, SIGKILL);
				break;
			}
			const ssize_t Count = ::read(Master, Buffer, sizeof(Buffer));
			if (Count <= 0)
			{
				break;
			}
			Screen.append(Buffer, static_cast<std::size_t>(Count));
			if (!bSignalled && Screen.find(EnterView) != std::string::npos)
			{
				::kill(Child, Signal);
				bSignalled = true;
			}
		}
		int Status = 0;
		::waitpid(Child, &Status, 0);
		::close(Master);
		return {WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status), Screen};
	}
}

TEST(HostileInput, TheLiveViewGivesTheTerminalBackOnEverySignal)
{
	for (const int Signal : {SIGINT, SIGTERM, SIGHUP})
	{
		const auto [ExitCode, Screen] = MonitorOnTerminal(Signal);
		const std::string Context = std::string("signal ") + ::strsignal(Signal);
		EXPECT_EQ(ExitCode, 0) << Context;
		const std::size_t Entered = Screen.find(EnterView);
		const std::size_t Left = Screen.rfind(LeaveView);
		ASSERT_NE(Entered, std::string::npos) << Context << ": the live view never started";
		ASSERT_NE(Left, std::string::npos) << Context << ": the cursor and the screen were not given back";
		EXPECT_LT(Entered, Left) << Context;
		EXPECT_NE(Screen.find("velomar-monitor: 0 datagrams", Left), std::string::npos) << Context << ": the summary follows on the user's screen";
	}
}

TEST(HostileInput, ASecondStartEasesTheFirstRigAndLeavesTheSecondAlone)
{
	TestSupport::FLoopbackReceiver RigA;
	TestSupport::FLoopbackReceiver RigB;
	const TestSupport::FScopedProjectDir Folder;
	const std::string ScriptPath = (Folder.Root() / "two-rigs.txt").string();
	std::ofstream(ScriptPath) << "SetPositionLimit 100,100,50\nSetRotationLimit 10,10,20\nStartUDPSender Rig \"\" 127.0.0.1 " << RigA.Port()
							  << "\nSetSendData 100,100,50 10,10,20\nStartUDPSender Rig \"\" 127.0.0.1 " << RigB.Port() << "\n";
	std::vector<std::string> Args = {"run", ScriptPath};
	Args.insert(Args.end(), GuardSpeeds.begin(), GuardSpeeds.end());
	const FProcessRun Run = RunProgram(VELOMAR_DRIVE_BINARY, Args, "", false, 0, {});
	const std::vector<std::string> ReceivedA = Drain(RigA);
	const std::vector<std::string> ReceivedB = Drain(RigB);
	EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
	EXPECT_NE(Run.Err.find("line 5, before the new start: the platform started at line 3 was eased to neutral"), std::string::npos) << Run.Err;
	ASSERT_FALSE(ReceivedA.empty());
	EXPECT_EQ(ReceivedA.front(), "x01024y01024z01024u01024v01024w01024");
	EXPECT_TRUE(EndsEasedAtNeutral(ReceivedA)) << "rig A is parked before the sender moves on: " << ReceivedA.back();
	std::string Why;
	EXPECT_TRUE(StepsWithinTheGuard(ReceivedA, Why)) << Why;
	EXPECT_EQ(ReceivedB, std::vector<std::string>{Neutral}) << "rig B, never commanded, gets only the closing neutral";
}

// A second Ctrl-C while the platform eases home after the first: the ease goes on to neutral
// within the guard, and the driver says so. The guard is slowed so that the ease lasts
// seconds, far longer than sending a signal takes.
TEST(HostileInput, ASecondStopLetsTheEaseFinishAndSaysSo)
{
	TestSupport::FLoopbackReceiver Receiver;
	const TestSupport::FScopedProjectDir Folder;
	const std::string ScriptPath = (Folder.Root() / "script.txt").string();
	std::ofstream(ScriptPath, std::ios::binary) << "SetPositionLimit 100,100,50\nSetRotationLimit 10,10,20\nStartUDPSender Rig \"\" 127.0.0.1 "
												<< Receiver.Port() << "\nSetSendData 0,0,40 5,0,0\nSleep 1e4\n";
	// Taken as they come: the ease sends more than a receive buffer holds.
	std::mutex Lock;
	std::vector<std::string> Received;
	std::atomic<bool> bDone{false};
	std::thread Listener([&] {
		while (!bDone.load())
		{
			if (const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive(std::chrono::milliseconds(100)))
			{
				const std::lock_guard<std::mutex> Guard(Lock);
				Received.emplace_back(Bytes->begin(), Bytes->end());
			}
		}
	});
	const auto Got = [&](std::size_t Count) {
		const std::lock_guard<std::mutex> Guard(Lock);
		return Received.size() >= Count;
	};
	// The first stop once the pose arrived; the second once the ease has begun.
	const auto Ready = [&](pid_t Child) {
		WaitFor([&] { return Got(1); });
		::kill(Child, SIGINT);
		WaitFor([&] { return Got(2); });
	};
	const FProcessRun Run = RunProgram(VELOMAR_DRIVE_BINARY, {"run", ScriptPath, "--guard-speed", "5", "--guard-angular-speed", "1"}, "", false, SIGINT,
		Ready);
	bDone.store(true);
	Listener.join();
	const std::vector<std::string> Rest = Drain(Receiver);
	Received.insert(Received.end(), Rest.begin(), Rest.end());
	EXPECT_EQ(Run.ExitCode, 130) << Run.Err;
	EXPECT_NE(Run.Err.find("stop heard again: the ease to neutral goes on"), std::string::npos) << Run.Err;
	EXPECT_NE(Run.Err.find("a person may be on the rig, so it is not cut short"), std::string::npos) << Run.Err;
	EXPECT_TRUE(EndsEasedAtNeutral(Received)) << (Received.empty() ? "nothing" : Received.back());
	std::string Why;
	EXPECT_TRUE(StepsWithinTheGuard(Received, Why)) << Why;
}

// A script or a profile from a pipe that never ends, or goes silent, read from standard input
// or by its path: the driver reads it as it comes, so its memory stays small, and a signal
// stops it before anything is sent, even one that comes before the driver first reads.
TEST(HostileInput, AnEndlessOrSilentPipeStopsOnASignal)
{
	enum class EWhen
	{
		// Once the driver catches the signal, while it reads an endless script.
		Catching,
		// Once the driver has read all that came and waits for more.
		Waiting,
		// Pending as the driver installs its handlers, before it first reads.
		AtStart,
	};
	const struct
	{
		const char* Why;
		std::vector<std::string> Args; // FIFO stands for the pipe's path, PORT for the receiver's port
		bool bOnStandardInput;
		bool bEndless;
		std::string First; // written before the driver starts
		int Signal;
		EWhen When;
		const char* Said;
	} Cases[] = {
		{"an endless script", {"run", "-"}, true, true, "", SIGTERM, EWhen::Catching, "stopped by a signal while reading the script; nothing was sent"},
		{"a silent pipe", {"run", "-"}, true, false, "", SIGTERM, EWhen::Waiting, "stopped by a signal while reading the script; nothing was sent"},
		{"a silent pipe by path, SIGTERM", {"run", "FIFO"}, false, false, "SetPositionLimit 100,100,50\n", SIGTERM, EWhen::Waiting,
			"stopped by a signal while reading the script; nothing was sent"},
		{"a silent pipe by path, SIGINT", {"run", "FIFO"}, false, false, "", SIGINT, EWhen::Waiting,
			"stopped by a signal while reading the script; nothing was sent"},
		{"a stop before the script is read", {"run", "-"}, true, false, "", SIGTERM, EWhen::AtStart,
			"stopped by a signal while reading the script; nothing was sent"},
		{"a stop before the script is read by path", {"run", "FIFO"}, false, false, "", SIGINT, EWhen::AtStart,
			"stopped by a signal while reading the script; nothing was sent"},
		{"a profile stopped while it loads", {"profile", "-", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20"}, true, false,
			"0,0,0,10,0,0,0\n1,0,0,10,0,0,0\n2,0,0,10,0,0,0\n", SIGINT, EWhen::Waiting, "stopped by a signal while reading the profile; nothing was sent"},
		{"a stop before the profile is read", {"profile", "-", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20"}, true, false, "",
			SIGTERM, EWhen::AtStart, "stopped by a signal while reading the profile; nothing was sent"},
		{"a geometry stopped while it loads", {"wave", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20", "--axis", "move.Z",
												  "--amplitude", "1", "--frequency", "1", "--seconds", "1", "--geometry", "-"},
			true, false, "{\"stroke_mm\": 300,", SIGINT, EWhen::Waiting, "stopped by a signal while reading the geometry; nothing was sent"},
		{"a geometry by path stopped while it loads", {"wave", "--ip", "127.0.0.1", "--port", "PORT", "--limits", "100,80,50,10,12,20", "--axis",
														  "move.Z", "--amplitude", "1", "--frequency", "1", "--seconds", "1", "--geometry", "FIFO"},
			false, false, "", SIGTERM, EWhen::Waiting, "stopped by a signal while reading the geometry; nothing was sent"},
	};
	for (const auto& Case : Cases)
	{
		TestSupport::FLoopbackReceiver Receiver;
		const TestSupport::FScopedProjectDir Folder;
		const std::string FifoPath = (Folder.Root() / "input.fifo").string();
		ASSERT_EQ(::mkfifo(FifoPath.c_str(), 0600), 0) << Case.Why;
		// Held open for writing and never closed while the driver runs: the pipe never ends.
		const int Pipe = ::open(FifoPath.c_str(), O_RDWR | O_NONBLOCK);
		ASSERT_GE(Pipe, 0) << Case.Why;
		ASSERT_EQ(::write(Pipe, Case.First.data(), Case.First.size()), static_cast<ssize_t>(Case.First.size())) << Case.Why;
		std::atomic<bool> bDone{false};
		std::thread Writer([&] {
			const std::string Lines = "StartUDPSender Rig \"\" 127.0.0.1 " + std::to_string(Receiver.Port()) + "\nSetSendData 0,0,10 0,0,0\n";
			while (Case.bEndless && !bDone.load())
			{
				if (::write(Pipe, Lines.data(), Lines.size()) < 0)
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(1));
				}
			}
		});
		std::vector<std::string> Args = Case.Args;
		for (std::string& Arg : Args)
		{
			Arg = Arg == "PORT" ? std::to_string(Receiver.Port()) : Arg == "FIFO" ? FifoPath : Arg;
		}
		// Waiting counts once all that was written has been read: the wait is for more.
		const auto Ready = [&](pid_t Child) {
			if (Case.When == EWhen::Catching)
			{
				WaitUntilCatching(Child, VELOMAR_DRIVE_BINARY, Case.Signal);
				return;
			}
			WaitFor([Pipe] {
				int Unread = 0;
				return ::ioctl(Pipe, FIONREAD, &Unread) == 0 && Unread == 0;
			});
			WaitUntilWaitingForInput(Child);
		};
		const FProcessRun Run = RunProgram(VELOMAR_DRIVE_BINARY, Args, Case.bOnStandardInput ? FifoPath : "", false, Case.Signal,
			Case.When == EWhen::AtStart ? std::function<void(pid_t)>() : std::function<void(pid_t)>(Ready));
		bDone.store(true);
		Writer.join();
		::close(Pipe);
		EXPECT_EQ(Run.ExitCode, 130) << Case.Why << ": " << Run.Err;
		EXPECT_NE(Run.Err.find(Case.Said), std::string::npos) << Case.Why << ": " << Run.Err;
		EXPECT_TRUE(Drain(Receiver).empty()) << Case.Why;
	}
}
