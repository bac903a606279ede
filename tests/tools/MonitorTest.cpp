/*
 * Runs the monitor inside the test process on real UDP datagrams over loopback and checks its
 * output lines, its recorded CSV, its summary and its exit codes. Most tests go through Monitor,
 * which binds a receiver, sends a list of payloads from a second thread and hands back both output
 * streams. The queue test instead fills the socket before reading starts, and the bind test goes
 * in through command-line arguments. Several tests and the golden files depend on the order and
 * kinds in the shared Session list, so a change there has to be carried into them.
 */
#include "ExitCodes.h"
#include "GoldenFile.h"
#include "MonitorApp.h"
#include "TestSupport.h"
#include "VelomarRigModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace Velomar;

namespace
{
	// Sends each payload from one socket to 127.0.0.1:Port.
	void SendAll(std::uint16_t Port, const std::vector<std::string>& Payloads)
	{
		const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
		const sockaddr_in To = TestSupport::LoopbackAddress(Port);
		for (const std::string& Payload : Payloads)
		{
			::sendto(Socket, Payload.data(), Payload.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
		}
		::close(Socket);
	}

	// The monitor's --json output, a line at a time.
	std::vector<nlohmann::json> JsonLines(const std::string& Out)
	{
		std::istringstream Lines(Out);
		std::vector<nlohmann::json> Entries;
		for (std::string Line; std::getline(Lines, Line);)
		{
			// parse throws on a line that is not JSON, so stray text in the output fails the
			// calling test.
			Entries.push_back(nlohmann::json::parse(Line));
		}
		return Entries;
	}

	// Three motion commands, a stop, a run and three malformed payloads. The sixth differs from
	// the first only in w, where -0000 is expected to be refused although 00000 is accepted.
	const std::vector<std::string> Session = {
		"x00128y-0256z01024u-0460v00307w00000",
		"stop",
		"run",
		"x00000y00000z00000u00000v00000w00000",
		"hello",
		"x00128y-0256z01024u-0460v00307w-0000",
		"",
		"x-1024y01024z-0512u01024v-1024w00512",
	};

	// Out holds the line for each datagram; the closing summary and its counts go to Err.
	struct FMonitorRun
	{
		int ExitCode;
		std::string Out;
		std::string Err;
	};

	// Overwrites Count and Seconds in its own copy of Options: the run ends once as many datagrams
	// as were sent have come in, and ten seconds bound the wait if one is lost.
	FMonitorRun Monitor(FMonitorOptions Options, const std::vector<std::string>& Datagrams = Session)
	{
		FUdpReceiver Receiver(FEndpoint{"127.0.0.1", 0});
		Options.Count = Datagrams.size();
		Options.Seconds = 10.0;
		std::ostringstream Out;
		std::ostringstream Err;
		const std::atomic<bool> Stop{false};
		// The receiver is already bound, so datagrams sent before RunMonitor starts reading wait
		// in its socket. Datagrams is captured by reference, so the thread has to be joined before
		// this function returns.
		std::thread Sender([Port = Receiver.LocalEndpoint().Port, &Datagrams] { SendAll(Port, Datagrams); });
		const int ExitCode = RunMonitor(Options, Receiver, Out, Err, Stop);
		Sender.join();
		return {ExitCode, Out.str(), Err.str()};
	}
}

TEST(Monitor, PlainOutputMatchesTheGoldenFile)
{
	FMonitorOptions Options;
	Options.bPlain = true;
	TestSupport::ExpectMatchesGolden("monitor-plain.txt", Monitor(Options).Out);
	Options.Limits = FGameLimits{{100, 80, 50}, {10, 12, 20}};
	const FMonitorRun Run = Monitor(Options);
	TestSupport::ExpectMatchesGolden("monitor-plain-limits.txt", Run.Out);
	EXPECT_NE(Run.Err.find("velomar-monitor: 8 datagrams (3 motion, 2 stop/run, 3 malformed)"), std::string::npos) << Run.Err;
	EXPECT_NE(Run.Err.find(" KiB granted)"), std::string::npos) << "the receive buffer the kernel gave: " << Run.Err;
}

TEST(Monitor, JsonAndRecordHoldOneEntryPerDatagram)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Record = (Folder.Root() / "record.csv").string();
	FMonitorOptions Options;
	Options.bJson = true;
	Options.RecordPath = Record;
	const FMonitorRun Run = Monitor(Options);
	std::istringstream Lines(Run.Out);
	std::string Line;
	std::vector<std::string> Kinds;
	while (std::getline(Lines, Line))
	{
		const std::size_t At = Line.find("\"kind\":\"");
		ASSERT_NE(At, std::string::npos) << Line;
		// The marker is 8 characters long, so the kind starts at At + 8 and runs up to the next
		// quote.
		Kinds.push_back(Line.substr(At + 8, Line.find('"', At + 8) - At - 8));
	}
	EXPECT_EQ(Kinds, (std::vector<std::string>{"motion", "stop", "run", "motion", "malformed", "malformed", "malformed", "motion"}));
	const std::string Csv = TestSupport::ReadTextFile(Record);
	// One header line and the eight datagrams of Session, malformed ones included.
	EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 9) << Csv;
	// With position 0, rfind can match only at the very start, which makes this a prefix check.
	EXPECT_EQ(Csv.rfind("time_s,from,kind,x,y,z,u,v,w,reason\n", 0), 0u) << Csv;
}

TEST(Monitor, BindFailuresAreClearAndExitWith2)
{
	// Has to live through the whole loop, so that its port is still occupied when the first case
	// tries to bind it.
	const TestSupport::FLoopbackReceiver Taken;
	const std::string InUse = "127.0.0.1:" + std::to_string(Taken.Port());
	const struct
	{
		std::vector<std::string> Args;
		std::string Message;
	} Cases[] = {
		{{"--listen", InUse}, "the port is in use"},
		{{"--listen", "192.0.2.1:0"}, "the address is not one of this machine's"},
		{{"--listen", "localhost:11000"}, "is not ADDR:PORT with a dotted IPv4 address"},
		{{"--listen", "127.0.0.1:70000"}, "is not ADDR:PORT"},
		{{"--limits", "1,2,3"}, "--limits takes six numbers"},
		{{"--bogus"}, "--bogus"},
	};
	for (const auto& Case : Cases)
	{
		std::vector<const char*> Argv{"velomar-monitor"};
		for (const std::string& Arg : Case.Args)
		{
			// Argv borrows the characters of Case.Args, which outlives the MonitorMain call.
			Argv.push_back(Arg.c_str());
		}
		std::ostringstream Out;
		std::ostringstream Err;
		const std::atomic<bool> Stop{true};
		EXPECT_EQ(MonitorMain(static_cast<int>(Argv.size()), Argv.data(), Out, Err, Stop, std::nullopt), ExitCode::BadInput) << Case.Message;
		EXPECT_NE(Err.str().find(Case.Message), std::string::npos) << Err.str();
	}
}

// A queue longer than one batch: every datagram is counted and shown once, and --count stops
// at exactly its number, however the batches fall.
TEST(Monitor, QueuedDatagramsAreCountedExactlyAcrossBatches)
{
	for (const std::uint64_t Count : {std::uint64_t{200}, std::uint64_t{50}, std::uint64_t{33}})
	{
		// A new receiver for each count: at 50 or 33 the rest of the 200 datagrams stay unread,
		// and a shared socket would carry them into the next round.
		FUdpReceiver Receiver(FEndpoint{"127.0.0.1", 0});
		std::vector<std::string> Queued;
		Queued.reserve(200);
		for (int Index = 0; Index < 200; ++Index)
		{
			Queued.push_back(Index % 2 ? "stop" : "x00128y-0256z01024u-0460v00307w00000");
		}
		// Everything is sent from this same thread before RunMonitor reads, so a standing queue is
		// there from the first read.
		SendAll(Receiver.LocalEndpoint().Port, Queued);
		FMonitorOptions Options;
		Options.bPlain = true;
		Options.Count = Count;
		Options.Seconds = 10.0;
		std::ostringstream Out;
		std::ostringstream Err;
		const std::atomic<bool> Stop{false};
		EXPECT_EQ(RunMonitor(Options, Receiver, Out, Err, Stop), ExitCode::Done);
		const std::string Lines = Out.str();
		EXPECT_EQ(static_cast<std::uint64_t>(std::count(Lines.begin(), Lines.end(), '\n')), Count) << "count " << Count;
		EXPECT_NE(Err.str().find("velomar-monitor: " + std::to_string(Count) + " datagrams"), std::string::npos) << Err.str();
	}
}

TEST(Monitor, AGeometryGivesLegLengthsAndFlagsPosesBeyondReach)
{
	FMonitorOptions Options;
	Options.bJson = true;
	Options.Limits = FGameLimits{{100, 80, 50}, {10, 12, 20}};
	FVelomarRigGeometry Rig;
	Rig.Stroke = 20.0;
	Options.Geometry = Rig;
	const FMonitorRun Run = Monitor(Options);
	std::vector<bool> Reachable;
	for (const nlohmann::json& Entry : JsonLines(Run.Out))
	{
		if (Entry["kind"] == "motion")
		{
			ASSERT_EQ(Entry["legs_mm"].size(), 6u) << Entry.dump();
			Reachable.push_back(Entry["reachable"].get<bool>());
		}
		else
		{
			EXPECT_FALSE(Entry.contains("legs_mm")) << Entry.dump();
		}
	}
	// A field of 1024 stands for the full limit, so the first motion command asks for 50 mm of z,
	// too much for this stroke. The entries follow the order of the motion commands in Session.
	EXPECT_EQ(Reachable, (std::vector<bool>{false, true, false})) << "only the neutral pose stays within a 20 mm stroke";
	EXPECT_NE(Run.Err.find("2 poses beyond the rig's reach"), std::string::npos) << Run.Err;

	Options.bJson = false;
	Options.bPlain = true;
	const FMonitorRun Plain = Monitor(Options);
	EXPECT_NE(Plain.Out.find("| UNREACHABLE: legs"), std::string::npos) << Plain.Out;
}

// The legs in --json read the datagram in the pin's senses. With a 130 mm stroke: 25 mm up
// and the front raised 8 degrees is within reach (its longest leg 60.5 mm out); 25 mm up alone
// lengthens every leg as Pythagoras says, from the 600 mm height and the neutral leg.
TEST(Monitor, JsonLegsReadThePoseInThePinsSenses)
{
	FMonitorOptions Options;
	Options.bJson = true;
	Options.Limits = FGameLimits{{100, 100, 50}, {10, 10, 20}};
	FVelomarRigGeometry Rig;
	Rig.Stroke = 130.0;
	Options.Geometry = Rig;
	// Fields count in 1024ths of the limit: z 512 of 50 mm is 25 mm, and u 819 of 10 degrees is
	// 7.998 degrees.
	const FMonitorRun Run = Monitor(Options, {"x00000y00000z00512u00819v00000w00000", "x00000y00000z00512u00000v00000w00000"});
	const std::vector<nlohmann::json> Entries = JsonLines(Run.Out);
	ASSERT_EQ(Entries.size(), 2u) << Run.Out;
	EXPECT_TRUE(Entries[0]["reachable"].get<bool>()) << Entries[0].dump();
	const double Neutral = FVelomarRigModel(Rig).NeutralLegLength(0);
	// A pure lift leaves a leg's horizontal offset alone, and its square is Neutral² - 600².
	// Adding the new height squared gives the new length squared, which is Neutral² + 30625, as
	// 625² - 600² = 30625. Leg 0 supplies the neutral length for all six, so this expects a rig
	// whose neutral legs are equal.
	const double Expected = std::sqrt(std::pow(600.0 + 25.0, 2) + Neutral * Neutral - 600.0 * 600.0);
	for (std::size_t Leg = 0; Leg < 6; ++Leg)
	{
		EXPECT_NEAR(Entries[1]["legs_mm"][Leg].get<double>(), Expected, 0.0005) << "leg " << Leg + 1 << ", written to a thousandth";
	}
}

// With the rider's limits the monitor judges every motion command, and says so in --json and
// in the summary; a platform standing still is never too fast.
TEST(Monitor, TheRidersLimitsAreReportedOnEveryMotionCommand)
{
	FMonitorOptions Options;
	Options.bJson = true;
	Options.Limits = FGameLimits{{100, 80, 50}, {10, 12, 20}};
	Options.Rider = FRiderLimits{{{100.0, 20.0}}, {{1000.0, 200.0}}};
	const std::string Still = "x00000y00000z00512u00000v00000w00000";
	const FMonitorRun Run = Monitor(Options, {Still, Still, "stop", Still});
	int Judged = 0;
	for (const nlohmann::json& Entry : JsonLines(Run.Out))
	{
		// Checks both directions: a motion entry must carry the key even when nothing is wrong,
		// and a stop must not carry it.
		EXPECT_EQ(Entry.contains("too_fast"), Entry["kind"] == "motion") << Entry.dump();
		if (Entry["kind"] == "motion")
		{
			// Null is the verdict for a command within the limits, as opposed to a missing key,
			// which would mean it was not judged.
			EXPECT_TRUE(Entry["too_fast"].is_null() && Entry["too_sharp"].is_null()) << Entry.dump();
			++Judged;
		}
	}
	// Without this count the loop would pass on empty output; three of the four payloads are
	// motion commands.
	EXPECT_EQ(Judged, 3);
	EXPECT_NE(Run.Err.find(", 0 too fast and 0 too sharp for the rider"), std::string::npos) << Run.Err;
}
