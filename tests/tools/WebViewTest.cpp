// The monitor's browser view over real loopback sockets: what a frame says, many browsers at
// once, a browser that stops reading, and a port that is taken.
#include "DatagramLines.h"
#include "ExitCodes.h"
#include "HttpClient.h"
#include "MonitorApp.h"
#include "MonitorView.h"
#include "TestSupport.h"
#include "WebFrame.h"
#include "WebView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <thread>

using namespace Velomar;

namespace
{
	const FGameLimits Limits{{100, 80, 50}, {10, 12, 20}};

	using TestSupport::FRawStream;
	using TestSupport::HttpGet;
	using TestSupport::StreamRequest;

	constexpr std::string_view ClosingChunk = "\r\n0\r\n\r\n";
	constexpr std::chrono::seconds Patience = TestSupport::HttpPatience;
	// A time limit of the view that no test reaches: what it would bound ends some other way.
	constexpr std::chrono::hours Never{1};

	struct FJoinOnExit
	{
		std::thread& Thread;
		std::atomic<bool>& Stop;
		~FJoinOnExit()
		{
			Stop = true;
			if (Thread.joinable())
			{
				Thread.join();
			}
		}
	};

	std::uint16_t FreeTcpPort()
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address = TestSupport::LoopbackAddress();
		socklen_t Length = sizeof(Address);
		const bool bBound = ::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0
			&& ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0;
		::close(Socket);
		return bBound ? ntohs(Address.sin_port) : 0;
	}

	// Body as a browser reads it, its coding undone by the tools that made it.
	std::string Decoded(const std::string& Body, const std::string& Coding)
	{
		if (Coding.empty())
		{
			return Body;
		}
		const TestSupport::FScopedProjectDir Folder;
		const std::filesystem::path In = Folder.Root() / "coded";
		const std::filesystem::path Out = Folder.Root() / "decoded";
		std::ofstream(In, std::ios::binary) << Body;
		const std::string Tool = Coding == "br" ? VELOMAR_BROTLI : VELOMAR_GZIP;
		if (std::system((Tool + " -dc < '" + In.string() + "' > '" + Out.string() + "'").c_str()) != 0)
		{
			return "(" + Coding + " could not undo it)";
		}
		std::ifstream Read(Out, std::ios::binary);
		return {std::istreambuf_iterator<char>(Read), std::istreambuf_iterator<char>()};
	}

	FMonitorState StateWithMotion(const std::array<int, 6>& Axes)
	{
		FMonitorState State;
		FDecodedDatagram Motion;
		Motion.Kind = EDatagramKind::Motion;
		Motion.Axes = Axes;
		State.LastMotion = Motion;
		State.Brake = EDatagramKind::Stop;
		return State;
	}
}

// A frame names each fact as the monitor's --json line for the same datagram does, with the
// same values, and adds only what the page alone draws.
TEST(WebView, AFrameCarriesTheJsonLinesFactsUnderTheirNamesWithWhatThePageDraws)
{
	const std::array<int, 6> Axes{100, -200, 300, -400, 500, -600}; // x y z u v w
	const FWebRig Rig{FVelomarRigGeometry(), "", Limits};
	const FVelomarRigModel Kinematics(Rig.Geometry);
	const nlohmann::json Frame = nlohmann::json::parse(FrameMessage(Rig, Kinematics, StateWithMotion(Axes), FFrameEnvelope{}, {}));
	const FGamePose Pose = ToGamePose(Axes, Limits);
	const FLegState Legs = LegsFor(Kinematics, Pose);

	FDecodedDatagram Decoded;
	Decoded.Kind = EDatagramKind::Motion;
	Decoded.Axes = Axes;
	const std::string Payload = "x00100y-0200z00300u-0400v00500w-0600";
	const FReceivedDatagram Datagram{std::span(reinterpret_cast<const std::uint8_t*>(Payload.data()), Payload.size()), "127.0.0.1:1", {}};
	FOutput Out;
	AppendJsonLine(Out, Decoded, Datagram, 0.0, Limits, &Legs);
	const nlohmann::json Line = nlohmann::json::parse(std::string(Out.data(), Out.size()));
	const nlohmann::json& Motion = Frame["motion"];
	for (const char* Name : {"axes", "move_mm", "rotate_deg", "reachable"})
	{
		EXPECT_EQ(Motion[Name], Line[Name]) << Name;
	}
	for (std::size_t Leg = 0; Leg < 6; ++Leg)
	{
		// The line writes a thousandth of a millimetre, the frame the whole double.
		EXPECT_NEAR(Motion["legs_mm"][Leg].get<double>(), Line["legs_mm"][Leg].get<double>(), 5e-4) << "leg " << Leg + 1;
	}
	EXPECT_EQ(Motion["within_stroke"].size(), 6u);
	EXPECT_EQ(Motion["platform"]["joints"].size(), 6u);
	EXPECT_EQ(Frame["brake"], "stop");

	const FWebRig Unlimited{FVelomarRigGeometry(), "", std::nullopt};
	const nlohmann::json Bare = nlohmann::json::parse(FrameMessage(Unlimited, Kinematics, StateWithMotion(Axes), FFrameEnvelope{}, {}));
	EXPECT_EQ(Bare["motion"]["axes"]["y"], Axes[1]) << "the wire values need no limits";
	EXPECT_TRUE(Bare["motion"]["move_mm"].is_null() && Bare["motion"]["legs_mm"].is_null() && Bare["motion"]["platform"].is_null()) << Bare.dump();
	const nlohmann::json Rigged = nlohmann::json::parse(RigMessage(Unlimited, "127.0.0.1:11000"));
	EXPECT_TRUE(Rigged["inputs"][0]["limit"].is_null()) << Rigged.dump();
	EXPECT_EQ(Rigged["inputs"][0]["wire_field"], "y") << "move.X rides on the wire's y";
}

// Everything the page loads comes from the monitor, and the page may load nothing else.
TEST(WebView, ThePageAndItsScriptsAreServedAndAnythingElseSaysWhereTheViewIs)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}");
	const std::uint16_t Port = View.LocalEndpoint().Port;
	const struct
	{
		std::string Path;
		std::string ContentType;
		std::string Holds;
	} Cases[] = {
		{"/", "text/html; charset=utf-8", "<script type=\"module\" src=\"/view.js\">"},
		{"/view.js", "text/javascript; charset=utf-8", "from '/three/three.module.js'"},
		{"/three/three.module.js", "text/javascript; charset=utf-8", "from './three.core.js'"},
		{"/three/three.core.js", "text/javascript; charset=utf-8", "REVISION"},
	};
	for (const auto& Case : Cases)
	{
		const auto Result = HttpGet(Port, Case.Path, {{"Accept-Encoding", "identity"}});
		ASSERT_TRUE(Result) << Case.Path;
		EXPECT_EQ(Result->Status, 200) << Case.Path;
		EXPECT_EQ(Result->Header("Content-Type"), Case.ContentType) << Case.Path;
		EXPECT_NE(Result->Body.find(Case.Holds), std::string::npos) << Case.Path;
	}
	// Routes are exact: a path that only looks like one is nothing.
	for (const std::string Path : {"/index.htm", "/viewXjs", "/view.js/", "/three/../view.js"})
	{
		const auto Missing = HttpGet(Port, Path);
		ASSERT_TRUE(Missing) << Path;
		EXPECT_EQ(Missing->Status, 404) << Path;
		EXPECT_EQ(Missing->Body, "velomar-monitor: nothing at " + Path + "; the view is at /\n");
	}
	// Every answer, the error page included, tells the browser not to guess a type and to load
	// nothing from elsewhere.
	for (const std::string Path : {"/", "/view.js", "/index.htm"})
	{
		const auto Answer = HttpGet(Port, Path);
		ASSERT_TRUE(Answer) << Path;
		EXPECT_EQ(Answer->Header("X-Content-Type-Options"), "nosniff") << Path;
		EXPECT_EQ(Answer->Header("Content-Security-Policy"), "default-src 'self'; img-src 'self' data:") << Path;
		EXPECT_EQ(Answer->HeaderCount("Content-Security-Policy"), 1u) << Path;
		EXPECT_EQ(Answer->HeaderCount("Connection"), 1u) << Path;
	}
}

// Each asset goes out compressed as the browser accepts, from bytes compressed once at build
// time: compressed for each request, three.js kept a browser on a busy machine waiting 10 s.
TEST(WebView, AnAssetIsSentInTheCodingTheBrowserAcceptsAndReadsTheSame)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}");
	const std::uint16_t Port = View.LocalEndpoint().Port;
	const auto Plain = HttpGet(Port, "/three/three.core.js", {{"Accept-Encoding", "identity"}});
	ASSERT_TRUE(Plain);
	const struct
	{
		std::string AcceptEncoding;
		std::string Coding;
	} Cases[] = {
		{"gzip, deflate, br, zstd", "br"},
		{"gzip", "gzip"},
		{"GZIP;q=0.5", "gzip"},
		{"br;q=0, gzip;q=1.0", "gzip"},
		{"*", "br"},
		{"br;q=0.000, *;q=0", ""},
		{"deflate", ""},
		{"", ""},
	};
	for (const auto& Case : Cases)
	{
		const auto Answer = HttpGet(Port, "/three/three.core.js", {{"Accept-Encoding", Case.AcceptEncoding}});
		ASSERT_TRUE(Answer) << Case.AcceptEncoding;
		EXPECT_EQ(Answer->Header("Content-Encoding"), Case.Coding) << Case.AcceptEncoding;
		EXPECT_EQ(Answer->Header("Vary"), "Accept-Encoding") << Case.AcceptEncoding;
		// What the browser reads, once it undoes the coding, is the file itself.
		EXPECT_TRUE(Decoded(Answer->Body, Case.Coding) == Plain->Body) << Case.AcceptEncoding;
		const std::size_t Sent = std::stoul(Answer->Header("Content-Length"));
		EXPECT_EQ(Sent, Answer->Body.size()) << Case.AcceptEncoding;
		EXPECT_EQ(Sent < Plain->Body.size() / 4, !Case.Coding.empty()) << Case.AcceptEncoding << ": " << Sent << " bytes sent";
	}
}

TEST(WebView, SeveralBrowsersWatchAtOnceAndOneTooManyIsToldWhy)
{
	FWebView View(FEndpoint{"127.0.0.1", 0}, R"({"rig":1})");
	std::vector<std::unique_ptr<FRawStream>> Streams;
	for (int Index = 0; Index < FWebView::MostStreams; ++Index)
	{
		Streams.push_back(std::make_unique<FRawStream>(View.LocalEndpoint().Port));
		ASSERT_TRUE(Streams.back()->ReadUntil("event: rig\ndata: {\"rig\":1}\n\n")) << "stream " << Index << ": " << Streams.back()->Text();
	}
	View.Publish(R"({"frame":7})");
	for (const auto& Stream : Streams)
	{
		EXPECT_TRUE(Stream->ReadUntil("event: frame\ndata: {\"frame\":7}\n\n")) << Stream->Text();
	}
	FRawStream OneTooMany(View.LocalEndpoint().Port);
	EXPECT_TRUE(OneTooMany.ReadUntil("close one and reload")) << OneTooMany.Text();
	EXPECT_NE(OneTooMany.Text().find("503"), std::string::npos) << OneTooMany.Text();
}

// The receiver never waits for a browser: with one that has stopped reading, every datagram
// of a flood is still counted, another browser still gets frames, and the monitor still stops.
TEST(WebView, ABrowserThatStopsReadingMissesFramesNotDatagrams)
{
	constexpr std::uint64_t Flood = 10000;
	FUdpReceiver Receiver(FEndpoint{"127.0.0.1", 0});
	FMonitorOptions Options;
	Options.Limits = Limits;
	const std::uint16_t HttpPort = FreeTcpPort();
	ASSERT_NE(HttpPort, 0) << "no free TCP port on loopback";
	Options.Http = FEndpoint{"127.0.0.1", HttpPort};
	Options.Count = Flood;
	Options.Seconds = 60.0;
	std::ostringstream Out;
	std::ostringstream Err;
	std::atomic<bool> Stop{false};
	int ExitCode = -1;
	std::thread Monitor([&] { ExitCode = RunMonitor(Options, Receiver, Out, Err, Stop); });
	// A failed assertion returns early: the monitor is stopped and joined however the test ends.
	const FJoinOnExit Joined{Monitor, Stop};

	// The monitor serves once it has started, however long that takes.
	std::unique_ptr<FRawStream> Stalled;
	for (const auto GiveUp = std::chrono::steady_clock::now() + Patience;
		 !(Stalled && Stalled->Connected()) && std::chrono::steady_clock::now() < GiveUp;)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		Stalled = std::make_unique<FRawStream>(Options.Http->Port, 1024);
	}
	ASSERT_TRUE(Stalled->Connected());
	FRawStream Watching(Options.Http->Port);
	ASSERT_TRUE(Watching.ReadUntil("event: rig"));

	const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
	const sockaddr_in To = TestSupport::LoopbackAddress(Receiver.LocalEndpoint().Port);
	// In bursts that the socket's buffer holds, each once the monitor has counted the last, so
	// that the kernel drops nothing however busy the machine is.
	const std::string Motion = "x00128y-0256z01024u-0460v00307w00000";
	for (std::uint64_t Sent = 0; Sent < Flood;)
	{
		for (int Burst = 0; Burst < 100; ++Burst, ++Sent)
		{
			::sendto(Socket, Motion.data(), Motion.size(), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
		}
		// The last burst ends the run (--count), so no frame follows it.
		ASSERT_TRUE(Sent == Flood || Watching.ReadUntil("\"datagrams\":" + std::to_string(Sent) + ",")) << "after " << Sent;
	}
	::close(Socket);
	EXPECT_NE(Watching.Text().find("\"axes\":{\"u\":-460,\"v\":307,\"w\":0,\"x\":128,\"y\":-256,\"z\":1024}"), std::string::npos)
		<< Watching.Text().substr(0, 400);
	Monitor.join();
	EXPECT_EQ(ExitCode, ExitCode::Done);
	EXPECT_NE(Err.str().find("velomar-monitor: 10000 datagrams (10000 motion"), std::string::npos) << Err.str();
}

// Frames large enough to fill a stalled browser's socket at once: its writer blocks, yet
// every frame is still handed over, a browser that reads gets the newest, and the view closes.
// No write gives up by itself, however long the frames take to publish.
TEST(WebView, AWriterBlockedOnAStalledBrowserHoldsUpNothing)
{
	std::optional<FWebView> View;
	View.emplace(FEndpoint{"127.0.0.1", 0}, "{}", std::vector<std::string>{}, FWebViewTimes{.WriteTimeout = Never});
	FRawStream Stalled(View->LocalEndpoint().Port, 1024);
	ASSERT_TRUE(Stalled.ReadUntil("event: rig"));
	FRawStream Watching(View->LocalEndpoint().Port);
	ASSERT_TRUE(Watching.ReadUntil("event: rig"));
	const std::string Padding(1 << 20, 'p');
	constexpr int Frames = 32;
	for (int Frame = 0; Frame < Frames; ++Frame)
	{
		View->Publish("{\"n\":" + std::to_string(Frame) + ",\"pad\":\"" + Padding + "\"}");
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_TRUE(Watching.ReadUntil("{\"n\":" + std::to_string(Frames - 1) + ","));
	View.reset(); // returns, with the stalled browser still connected and its write under way
}

namespace
{
	// The end of a long text, for a message.
	std::string Tail(const std::string& Text)
	{
		return Text.substr(Text.size() > 200 ? Text.size() - 200 : 0);
	}

	// Whether the view on Port has begun to stop: a stream asked for then is told only when to
	// try again. Asks until it is, within the test's patience.
	bool AStopHasBegun(std::uint16_t Port)
	{
		for (const auto GiveUp = std::chrono::steady_clock::now() + Patience; std::chrono::steady_clock::now() < GiveUp;)
		{
			FRawStream Probe(Port);
			if (Probe.ReadUntil("\n\n") && Probe.Text().ends_with("\r\n\r\nretry: 1000\n\n"))
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return false;
	}
}

// Stopping while a frame is still being written, most of it waiting on the server for the
// browser. Given the time, the stream ends with HTTP's closing chunk once the frame is out, so
// that a browser sees the stream end, not break off; a browser that stopped reading is cut off
// once the grace is over, and the stop waits on it no longer. No write gives up by itself.
TEST(WebView, AStopMidFrameEndsTheStreamWithItsClosingChunkWithinItsGrace)
{
	const struct
	{
		const char* Why;
		std::chrono::milliseconds StopGrace;
		bool bReads;
	} Cases[] = {
		{"a browser that reads the frame, given all the time it needs", std::chrono::minutes(1), true},
		{"a browser that stopped reading, given next to no time", std::chrono::milliseconds(10), false},
	};
	// What a stop takes beyond its grace: ending the connections and joining the server's thread.
	constexpr std::chrono::seconds Ending = Patience;
	for (const auto& Case : Cases)
	{
		std::optional<FWebView> View;
		View.emplace(FEndpoint{"127.0.0.1", 0}, "{}", std::vector<std::string>{}, FWebViewTimes{.WriteTimeout = Never, .StopGrace = Case.StopGrace});
		const std::uint16_t Port = View->LocalEndpoint().Port;
		// A small receive buffer: most of the 8 MB frame cannot leave the server until it is read.
		FRawStream Stream(Port, 4096);
		ASSERT_TRUE(Stream.ReadUntil("event: rig")) << Case.Why;
		View->Publish("{\"pad\":\"" + std::string(8 << 20, 'p') + "\"}");
		ASSERT_TRUE(Stream.ReadUntil("event: frame")) << Case.Why << ": the frame is going out";
		std::chrono::steady_clock::duration Took{};
		std::jthread Stopper([&] {
			const auto Start = std::chrono::steady_clock::now();
			View.reset();
			Took = std::chrono::steady_clock::now() - Start;
		});
		if (Case.bReads)
		{
			// The stop waits for the frame, which goes on only now.
			EXPECT_TRUE(AStopHasBegun(Port)) << Case.Why;
			EXPECT_TRUE(Stream.ReadUntil(ClosingChunk)) << Case.Why << ": " << Tail(Stream.Text());
		}
		Stopper.join();
		EXPECT_LT(Took, Case.StopGrace + Ending) << Case.Why << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(Took).count() << " ms to stop";
		EXPECT_TRUE(Stream.ReadToEnd()) << Case.Why << ": the connection is left open";
		EXPECT_EQ(Stream.Text().ends_with(ClosingChunk), Case.bReads) << Case.Why << ": " << Tail(Stream.Text());
	}
}

// A browser retries its stream on the connection it had. Had the server kept that open, the
// retry could reach it while stopping and get headers without a body.
TEST(WebView, AStreamEndsItsConnectionSoNoRequestMeetsTheStopHalfAnswered)
{
	std::optional<FWebView> View;
	// The stream is given all the time it needs to end.
	View.emplace(FEndpoint{"127.0.0.1", 0}, "{}", std::vector<std::string>{}, FWebViewTimes{.StopGrace = std::chrono::minutes(1)});
	FRawStream Stream(View->LocalEndpoint().Port);
	ASSERT_TRUE(Stream.ReadUntil("event: rig"));
	std::jthread Stopper([&] { View.reset(); });
	EXPECT_TRUE(Stream.ReadUntil(ClosingChunk)) << Stream.Text();
	EXPECT_NE(Stream.Text().find("Connection: close\r\n"), std::string::npos) << Stream.Text();
	EXPECT_NE(Stream.Text().find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << Stream.Text();
	const std::size_t Ended = Stream.Text().size();
	Stream.Send(StreamRequest);
	EXPECT_TRUE(Stream.ReadToEnd()) << "the connection is left open";
	const std::string After = Stream.Text().substr(Ended);
	EXPECT_TRUE(After.empty() || After.find("retry: 1000\n\n") != std::string::npos) << "answered in part: " << After;
}

TEST(WebView, APortInUseIsRefusedWithWhatToDo)
{
	const FWebView Taken(FEndpoint{"127.0.0.1", 0}, "{}");
	const std::string InUse = std::to_string(Taken.LocalEndpoint().Port);
	const struct
	{
		std::string Http;
		std::string Message;
	} Cases[] = {
		{InUse, "cannot serve the browser view on 127.0.0.1:" + InUse + ": the port is in use"},
		{"127.0.0.1:" + InUse, "pick another with --http"},
		{"localhost:8080", "--http takes [ADDR:]PORT, a dotted IPv4 address and a port from 0 to 65535, not 'localhost:8080'"},
		{"99999", "--http takes [ADDR:]PORT, a dotted IPv4 address and a port from 0 to 65535, not '99999'"},
	};
	for (const auto& Case : Cases)
	{
		const std::vector<const char*> Argv{"velomar-monitor", "--listen", "127.0.0.1:0", "--http", Case.Http.c_str()};
		std::ostringstream Out;
		std::ostringstream Err;
		const std::atomic<bool> Stop{true};
		EXPECT_EQ(MonitorMain(static_cast<int>(Argv.size()), Argv.data(), Out, Err, Stop, std::nullopt), ExitCode::BadInput) << Case.Http;
		EXPECT_NE(Err.str().find(Case.Message), std::string::npos) << Case.Http << ": " << Err.str();
	}

	const TestSupport::FScopedProjectDir Folder;
	const std::string Record = (Folder.Root() / "record.csv").string();
	const std::vector<const char*> Argv{"velomar-monitor", "--listen", "127.0.0.1:0", "--http", InUse.c_str(), "--record", Record.c_str()};
	std::ostringstream Out;
	std::ostringstream Err;
	const std::atomic<bool> Stop{true};
	EXPECT_EQ(MonitorMain(static_cast<int>(Argv.size()), Argv.data(), Out, Err, Stop, std::nullopt), ExitCode::BadInput);
	EXPECT_FALSE(std::filesystem::exists(Record)) << "a refused start leaves no empty record behind";
}

// What another site's page, a client with a body, one whose header is too large or one that
// trickles its request gets: a page that names this machine by a name its owner controls (DNS
// rebinding) is refused; a POST is refused before its body is read; a request that stops coming
// is dropped.
TEST(WebView, ForeignNamesBodiesOversizedHeadersAndTricklesAreRefused)
{
	using namespace std::string_literals;
	// Only the header deadline can drop the request that stops coming; each other request is
	// sent whole as its connection opens, long before it could run out.
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}", {"rig.local"}, FWebViewTimes{.HeaderDeadline = std::chrono::seconds(1)});
	const std::uint16_t Port = View.LocalEndpoint().Port;
	const auto Get = [](const std::string& Host) { return "GET / HTTP/1.1\r\nHost: " + Host + "\r\nConnection: close\r\n\r\n"; };
	const struct
	{
		std::string Request;
		const char* Status;
	} Cases[] = {
		{Get("evil.example:8080"), "HTTP/1.1 403"},
		{Get("127.0.0.1:8080"), "HTTP/1.1 200"},
		{Get("localhost"), "HTTP/1.1 200"},
		{Get("localhost:8080"), "HTTP/1.1 200"},
		{Get("[::1]:8080"), "HTTP/1.1 200"},
		{Get("rig.local:8080"), "HTTP/1.1 200"},
		// Names that begin or end like an allowed one are someone else's.
		{Get("localhost.attacker.example"), "HTTP/1.1 403"},
		{Get("localhost.attacker.example:8080"), "HTTP/1.1 403"},
		{Get("127.0.0.1.attacker.example"), "HTTP/1.1 403"},
		{Get("rig.local.evil.example"), "HTTP/1.1 403"},
		{Get("evil.rig.local"), "HTTP/1.1 403"},
		{Get("[::1].evil.example"), "HTTP/1.1 403"},
		{Get(""), "HTTP/1.1 403"},
		// 1.5 GB announced, none sent: the answer comes at once, nothing waits for the body.
		{"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1500000000\r\n\r\n", "HTTP/1.1 413"},
		{"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 413"},
		{"PUT / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 405"},
		// Beyond 8 KB in all, in its address or in its header lines, however few.
		{"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 414"},
		{"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(9000, 'b') + "\r\n\r\n", "HTTP/1.1 431"},
		{"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + [] {
			 std::string Lines;
			 for (int Line = 0; Line < 2000; ++Line)
			 {
				 Lines += "X: " + std::to_string(Line) + "\r\n";
			 }
			 return Lines;
		 }() + "\r\n",
			"HTTP/1.1 431"},
		// A TLS client hello, NULs and all: a string literal keeps its bytes past the first NUL.
		{"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"s, "HTTP/1.1 400"},
	};
	for (const auto& Case : Cases)
	{
		const std::string Shown = Case.Request.substr(0, 80);
		FRawStream Client(Port, 0, Case.Request);
		EXPECT_TRUE(Client.ReadToEnd()) << Shown << ": the answer leaves the connection open";
		EXPECT_EQ(Client.Text().rfind(Case.Status, 0), 0u) << Shown << "\n" << Client.Text().substr(0, 300);
		EXPECT_NE(Client.Text().find("X-Content-Type-Options: nosniff"), std::string::npos) << Shown;
	}
	FRawStream Foreign(Port, 0, Cases[0].Request);
	Foreign.ReadToEnd();
	EXPECT_NE(Foreign.Text().find("--allow-host evil.example"), std::string::npos) << Foreign.Text();

	// Half a request line, then silence: dropped once its header is overdue, long before the
	// test's patience runs out.
	FRawStream Trickle(Port, 0, "GET / HT");
	EXPECT_TRUE(Trickle.ReadToEnd()) << "a request that stopped coming is kept: " << Trickle.Text();
}

// The stream answers its request as a stream, whatever else the browser asks for.
TEST(WebView, TheStreamIgnoresARangeAndSaysCloseOnce)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, R"({"rig":1})");
	FRawStream Stream(View.LocalEndpoint().Port, 0, "GET /events?since=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=100-\r\n\r\n");
	ASSERT_TRUE(Stream.ReadUntil("event: rig\ndata: {\"rig\":1}\n\n")) << Stream.Text();
	EXPECT_EQ(Stream.Text().rfind("HTTP/1.1 200", 0), 0u) << Stream.Text();
	const std::string Head = Stream.Text().substr(0, Stream.Text().find("\r\n\r\n"));
	EXPECT_EQ(Head.find("Connection: close"), Head.rfind("Connection: close")) << Head;
	EXPECT_NE(Head.find("Content-Type: text/event-stream"), std::string::npos) << Head;
}

// A browser on a busy machine may connect well before it sends its request: the connection
// waits for it as long as the read timeout allows, where it once closed unanswered after a second.
TEST(WebView, ARequestSentLongAfterItsConnectionOpenedIsAnswered)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}", {}, FWebViewTimes{.FirstByteWait = Never});
	FRawStream Late(View.LocalEndpoint().Port, 0, "");
	// Twice that second, and longer than a request's header may take once it begins.
	std::this_thread::sleep_for(std::chrono::seconds(2));
	Late.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
	EXPECT_TRUE(Late.ReadToEnd());
	EXPECT_EQ(Late.Text().rfind("HTTP/1.1 200", 0), 0u) << Late.Text().substr(0, 300);
}

// A stream that stops shows as stopped: the frame says how long since the last datagram, and
// the longest gap stays the longest between two, as the summary counts it.
TEST(WebView, ASilenceShowsAtOnceInTheFrame)
{
	const FWebRig Rig{FVelomarRigGeometry(), "", Limits};
	const FVelomarRigModel Kinematics(Rig.Geometry);
	FMonitorState State = StateWithMotion({0, 0, 0, 0, 0, 0});
	const FReceiverStats::FClock::time_point Arrived{std::chrono::seconds(100)};
	State.Stats.Add(EDatagramKind::Motion, Arrived);
	State.Stats.Add(EDatagramKind::Motion, Arrived + std::chrono::milliseconds(20));
	const nlohmann::json Frame =
		nlohmann::json::parse(FrameMessage(Rig, Kinematics, State, FFrameEnvelope{}, Arrived + std::chrono::milliseconds(5020)));
	EXPECT_DOUBLE_EQ(Frame["since_last_ms"].get<double>(), 5000.0);
	EXPECT_DOUBLE_EQ(Frame["longest_gap_ms"].get<double>(), 20.0);
	const nlohmann::json Empty = nlohmann::json::parse(FrameMessage(Rig, Kinematics, FMonitorState{}, FFrameEnvelope{}, Arrived));
	EXPECT_TRUE(Empty["since_last_ms"].is_null()) << "nothing yet is not a silence";
}

// A frame tells what every datagram since the frame before spanned, so that a one-datagram
// spike or a wave faster than the frames is drawn whole: each wire field's and each game
// input's lowest and highest, how many there were, how many were beyond reach, and the longest
// wait for one of them. The next frame starts afresh; the count beyond reach goes on.
TEST(WebView, AFrameCarriesTheEnvelopeOfEveryDatagramSinceTheFrameBefore)
{
	const FWebRig Rig{FVelomarRigGeometry(), "", Limits};
	const FVelomarRigModel Kinematics(Rig.Geometry);
	const FMonitorState State = StateWithMotion({0, 0, 0, 0, 0, 0});
	const FFrameEnvelope::FClock::time_point Start{std::chrono::seconds(100)};
	FFrameEnvelope Envelope;
	const struct
	{
		int Y; // move.X
		int Z; // move.Z
		int U; // rotate.Y
		int MillisecondsSinceStart;
		bool bReachable;
	} Datagrams[] = {
		{0, 0, 0, 0, true}, {-100, 300, 0, 1, true}, {400, -500, -64, 2, true}, {0, 1024, 0, 9, false}, {0, 200, 32, 10, true}};
	for (const auto& Datagram : Datagrams)
	{
		FDecodedDatagram Decoded;
		Decoded.Kind = EDatagramKind::Motion;
		Decoded.Axes = {0, Datagram.Y, Datagram.Z, Datagram.U, 0, 0};
		Envelope.Add(Decoded, Start + std::chrono::milliseconds(Datagram.MillisecondsSinceStart), Datagram.bReachable);
	}
	FDecodedDatagram Stop;
	Stop.Kind = EDatagramKind::Stop;
	Envelope.Add(Stop, Start + std::chrono::milliseconds(12), std::nullopt);

	const nlohmann::json Frame =
		nlohmann::json::parse(FrameMessage(Rig, Kinematics, State, Envelope, Start + std::chrono::milliseconds(12)));
	const nlohmann::json& Span = Frame["since_frame"];
	EXPECT_EQ(Span["datagrams"], 6) << Span.dump();
	EXPECT_EQ(Span["motion"], 5);
	EXPECT_EQ(Span["unreachable"], 1);
	EXPECT_EQ(Frame["unreachable_count"], 1);
	EXPECT_DOUBLE_EQ(Span["longest_gap_ms"].get<double>(), 7.0);
	EXPECT_EQ(Span["axes_min"]["z"], -500);
	EXPECT_EQ(Span["axes_max"]["z"], 1024);
	EXPECT_EQ(Span["axes_min"]["y"], -100);
	EXPECT_EQ(Span["axes_max"]["y"], 400);
	EXPECT_EQ(Span["axes_min"]["x"], 0);
	// Worked by hand: a wire count is a 1024th of the limit (move.X 100 mm, move.Z 50 mm,
	// rotate.Y 12 deg), in the game's order.
	const std::array<double, 6> Lowest{-100.0 / 1024 * 100, 0, -500.0 / 1024 * 50, 0, -64.0 / 1024 * 12, 0};
	const std::array<double, 6> Highest{400.0 / 1024 * 100, 0, 50, 0, 32.0 / 1024 * 12, 0};
	for (std::size_t Input = 0; Input < 6; ++Input)
	{
		EXPECT_DOUBLE_EQ(Span["game_min"][Input].get<double>(), Lowest[Input]) << GameInputs[Input].Name;
		EXPECT_DOUBLE_EQ(Span["game_max"][Input].get<double>(), Highest[Input]) << GameInputs[Input].Name;
	}

	Envelope.NextFrame();
	Envelope.Add(Stop, Start + std::chrono::milliseconds(42), std::nullopt);
	const nlohmann::json Next =
		nlohmann::json::parse(FrameMessage(Rig, Kinematics, State, Envelope, Start + std::chrono::milliseconds(42)));
	EXPECT_EQ(Next["since_frame"]["motion"], 0) << Next.dump();
	EXPECT_TRUE(Next["since_frame"]["axes_min"].is_null() && Next["since_frame"]["game_max"].is_null()) << "no motion, no envelope";
	EXPECT_EQ(Next["since_frame"]["unreachable"], 0);
	EXPECT_EQ(Next["unreachable_count"], 1) << "the count goes on from frame to frame";
	EXPECT_DOUBLE_EQ(Next["since_frame"]["longest_gap_ms"].get<double>(), 30.0) << "the wait is counted from the last frame's datagram";

	const FWebRig Unlimited{FVelomarRigGeometry(), "", std::nullopt};
	const nlohmann::json Bare = nlohmann::json::parse(FrameMessage(Unlimited, Kinematics, State, Envelope, Start));
	EXPECT_TRUE(Bare["unreachable_count"].is_null() && Bare["since_frame"]["unreachable"].is_null())
		<< "without limits nothing is judged reachable";
	EXPECT_TRUE(Frame["too_fast_count"].is_null()) << "without the rider's limits no speed is judged";
}

namespace
{
	// A client that sends a request's header a byte at a time, each within the server's read
	// timeout, until the server closes the connection; says when that was.
	class FTrickle
	{
	public:
		explicit FTrickle(std::uint16_t Port, std::chrono::milliseconds Every)
			: Thread([this, Port, Every] { Run(Port, Every); })
		{
		}
		~FTrickle()
		{
			bStop = true;
			Thread.join();
		}
		FTrickle(const FTrickle&) = delete;
		FTrickle& operator=(const FTrickle&) = delete;

		std::optional<std::chrono::steady_clock::duration> ClosedAfter() const
		{
			const std::lock_guard Lock(Mutex);
			return Closed;
		}

	private:
		void Run(std::uint16_t Port, std::chrono::milliseconds Every)
		{
			const auto Start = std::chrono::steady_clock::now();
			FRawStream Client(Port, 0, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
			char Ignored[64];
			while (!bStop && Client.Connected())
			{
				std::this_thread::sleep_for(Every);
				// The server's close shows as a failed send (after its reset) or an end of stream.
				if (!Client.Send("a") || ::recv(Client.Descriptor(), Ignored, sizeof(Ignored), MSG_DONTWAIT) == 0)
				{
					const std::lock_guard Lock(Mutex);
					Closed = std::chrono::steady_clock::now() - Start;
					return;
				}
			}
		}

		std::atomic<bool> bStop{false};
		mutable std::mutex Mutex;
		std::optional<std::chrono::steady_clock::duration> Closed;
		std::thread Thread;
	};
}

// Clients that send their request a byte at a time, more of them than may stream at once, and
// never a silence long enough to be dropped for: each is dropped once its header is overdue, not
// before, and a page asked for meanwhile is answered.
TEST(WebView, ClientsThatTrickleTheirRequestsAreDroppedOnceTheHeaderIsOverdue)
{
	const FWebViewTimes Times{.HeaderDeadline = std::chrono::seconds(1)};
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}", {}, Times);
	const std::uint16_t Port = View.LocalEndpoint().Port;
	std::vector<std::unique_ptr<FTrickle>> Trickles;
	Trickles.reserve(FWebView::MostStreams + 4);
	for (int Client = 0; Client < FWebView::MostStreams + 4; ++Client)
	{
		Trickles.push_back(std::make_unique<FTrickle>(Port, std::chrono::milliseconds(100)));
	}
	// Time for the trickles to begin; the page is answered all the same if they have not.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	const auto Page = HttpGet(Port, "/");
	ASSERT_TRUE(Page) << "the page was held up";
	EXPECT_EQ(Page->Status, 200);
	const auto GiveUp = std::chrono::steady_clock::now() + Patience;
	for (const auto& Trickle : Trickles)
	{
		while (!Trickle->ClosedAfter() && std::chrono::steady_clock::now() < GiveUp)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		ASSERT_TRUE(Trickle->ClosedAfter()) << "a trickle was never dropped";
		EXPECT_GE(*Trickle->ClosedAfter(), Times.HeaderDeadline) << "a trickle was dropped before its header was overdue";
	}
}

// Stopping ends every client at once, whatever it does: a client trickling its request, a
// browser that stopped reading a stream, and one that reads. Nothing else would end them: no
// read, write or header gives up by itself, and the streams are given next to no time.
TEST(WebView, StoppingEndsEveryClientAtOnceWhateverItDoes)
{
	const FWebViewTimes Times{
		.FirstByteWait = Never, .HeaderDeadline = Never, .ConnectionDeadline = Never, .WriteTimeout = Never, .StopGrace = std::chrono::milliseconds(10)};
	std::optional<FWebView> View;
	View.emplace(FEndpoint{"127.0.0.1", 0}, "{}", std::vector<std::string>{}, Times);
	const std::uint16_t Port = View->LocalEndpoint().Port;
	const FTrickle Trickle(Port, std::chrono::milliseconds(100));
	FRawStream Stalled(Port, 1024);
	ASSERT_TRUE(Stalled.ReadUntil("event: rig"));
	FRawStream Watching(Port);
	ASSERT_TRUE(Watching.ReadUntil("event: rig"));
	// Far more than the stalled browser's socket holds: its writer is blocked on the frame,
	// while the watching one waits for the next.
	View->Publish("{\"pad\":\"" + std::string(8 << 20, 'p') + "\"}");
	ASSERT_TRUE(Stalled.ReadUntil("event: frame"));
	ASSERT_TRUE(Watching.ReadUntil("\"}\n\n"));
	const auto Stopping = std::chrono::steady_clock::now();
	View.reset();
	const auto Took = std::chrono::steady_clock::now() - Stopping;
	// Far longer than ending the connections and joining the server's thread takes; far shorter than a
	// client left to end by itself would hold the stop.
	EXPECT_LT(Took, Times.StopGrace + Patience) << std::chrono::duration_cast<std::chrono::milliseconds>(Took).count() << " ms to stop";
	EXPECT_TRUE(Stalled.ReadToEnd()) << "the stalled browser's connection is left open";
	EXPECT_TRUE(Watching.ReadToEnd()) << "the watching browser's connection is left open";
	for (const auto GiveUp = std::chrono::steady_clock::now() + Patience; !Trickle.ClosedAfter() && std::chrono::steady_clock::now() < GiveUp;)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_TRUE(Trickle.ClosedAfter()) << "the trickling client's connection is left open";
}

// Browsers keep their connections open for the next request. Each answer but a stream closes
// its connection instead, so that many browsers at once never wait on each other's idle
// connections. The connection deadline is not what closes them.
TEST(WebView, EachAnswerClosesItsConnection)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}", {}, FWebViewTimes{.ConnectionDeadline = Never});
	std::vector<std::unique_ptr<FRawStream>> Browsers;
	constexpr int Count = 2 * FWebServer::MostPerAddress; // more than one address may hold at once
	Browsers.reserve(Count);
	for (int Browser = 0; Browser < Count; ++Browser)
	{
		Browsers.push_back(std::make_unique<FRawStream>(View.LocalEndpoint().Port, 0, "GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
	}
	for (const auto& Browser : Browsers)
	{
		EXPECT_TRUE(Browser->ReadToEnd()) << "the answer left its connection open: " << Browser->Text().substr(0, 200);
		EXPECT_EQ(Browser->Text().rfind("HTTP/1.1 200", 0), 0u) << Browser->Text().substr(0, 200);
		EXPECT_NE(Browser->Text().find("Connection: close\r\n"), std::string::npos) << Browser->Text().substr(0, 300);
	}
}
