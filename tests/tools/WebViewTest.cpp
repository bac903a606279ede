// The monitor's browser view over real loopback sockets: what a frame says, many browsers at
// once, a browser that stops reading, and a port that is taken.
#include "ExitCodes.h"
#include "MonitorApp.h"
#include "MonitorView.h"
#include "TestSupport.h"
#include "WebFrame.h"
#include "WebView.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <thread>

using namespace Velomar;

namespace
{
	const FGameLimits Limits{{100, 80, 50}, {10, 12, 20}};

	constexpr std::string_view StreamRequest = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

	// A TCP connection to 127.0.0.1:Port that sends Request (by default, asks for the event
	// stream); ReceiveBuffer small to play a browser that stops reading.
	class FRawStream
	{
	public:
		explicit FRawStream(std::uint16_t Port, int ReceiveBuffer = 0, std::string_view Request = StreamRequest)
			: Socket(::socket(AF_INET, SOCK_STREAM, 0))
		{
			if (ReceiveBuffer > 0)
			{
				::setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof(ReceiveBuffer));
			}
			const sockaddr_in To = TestSupport::LoopbackAddress(Port);
			bConnected = ::connect(Socket, reinterpret_cast<const sockaddr*>(&To), sizeof(To)) == 0;
			bConnected = bConnected && ::send(Socket, Request.data(), Request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Request.size());
		}
		~FRawStream() { ::close(Socket); }
		FRawStream(const FRawStream&) = delete;
		FRawStream& operator=(const FRawStream&) = delete;

		// Reads until Text has arrived (true) or the server closes or 5 s pass (false).
		bool ReadUntil(std::string_view Text)
		{
			timeval Timeout{5, 0};
			::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
			char Buffer[4096];
			while (Received.find(Text) == std::string::npos)
			{
				const ssize_t Count = ::recv(Socket, Buffer, sizeof(Buffer), 0);
				if (Count <= 0)
				{
					return false;
				}
				Received.append(Buffer, static_cast<std::size_t>(Count));
			}
			return true;
		}
		// Sends Text on the same connection; false when the server has closed it.
		bool Send(std::string_view Text) { return ::send(Socket, Text.data(), Text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Text.size()); }
		// Reads until the server closes the connection or 5 s pass.
		void ReadToEnd() { ReadUntil(std::string_view("\x01never sent")); }
		bool Connected() const { return bConnected; }
		int Descriptor() const { return Socket; }
		const std::string& Text() const { return Received; }

	private:
		int Socket;
		bool bConnected = false;
		std::string Received;
	};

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
	httplib::Client Browser("127.0.0.1", View.LocalEndpoint().Port);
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
		const httplib::Result Result = Browser.Get(Case.Path);
		ASSERT_TRUE(Result) << Case.Path;
		EXPECT_EQ(Result->status, 200) << Case.Path;
		EXPECT_EQ(Result->get_header_value("Content-Type"), Case.ContentType) << Case.Path;
		EXPECT_NE(Result->body.find(Case.Holds), std::string::npos) << Case.Path;
	}
	const httplib::Result Missing = Browser.Get("/index.htm");
	ASSERT_TRUE(Missing);
	EXPECT_EQ(Missing->status, 404);
	EXPECT_EQ(Missing->body, "velomar-monitor: nothing at /index.htm; the view is at /\n");
	// Every answer, the error page included, tells the browser not to guess a type and to load
	// nothing from elsewhere.
	for (const std::string Path : {"/", "/view.js", "/index.htm"})
	{
		const httplib::Result Answer = Browser.Get(Path);
		ASSERT_TRUE(Answer) << Path;
		EXPECT_EQ(Answer->get_header_value("X-Content-Type-Options"), "nosniff") << Path;
		EXPECT_EQ(Answer->get_header_value("Content-Security-Policy"), "default-src 'self'; img-src 'self' data:") << Path;
		EXPECT_EQ(Answer->get_header_value_count("Content-Security-Policy"), 1u) << Path;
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

	std::unique_ptr<FRawStream> Stalled;
	for (int Attempt = 0; Attempt < 200 && !(Stalled && Stalled->Connected()); ++Attempt)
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
TEST(WebView, AWriterBlockedOnAStalledBrowserHoldsUpNothing)
{
	std::optional<FWebView> View;
	View.emplace(FEndpoint{"127.0.0.1", 0}, "{}");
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
	View.reset(); // returns within the write timeout, with the stalled browser still connected
}

// Stopping while a frame is still being written: the stream still ends with HTTP's closing
// chunk once the frame is out, so that a browser sees the stream end, not break off.
TEST(WebView, StoppingMidFrameEndsTheStreamWithItsClosingChunk)
{
	std::optional<FWebView> View;
	View.emplace(FEndpoint{"127.0.0.1", 0}, "{}");
	FRawStream Stream(View->LocalEndpoint().Port, 4096);
	ASSERT_TRUE(Stream.ReadUntil("event: rig"));
	View->Publish("{\"pad\":\"" + std::string(8 << 20, 'p') + "\"}");
	std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the writer is blocked on the full socket
	std::thread Stopper([&] { View.reset(); });
	EXPECT_TRUE(Stream.ReadUntil("\r\n0\r\n\r\n")) << Stream.Text().substr(Stream.Text().size() > 200 ? Stream.Text().size() - 200 : 0);
	Stopper.join();
}

// A browser retries its stream on the connection it had. Had the server kept that open, the
// retry could reach it while stopping and get headers without a body.
TEST(WebView, AStreamEndsItsConnectionSoNoRequestMeetsTheStopHalfAnswered)
{
	std::optional<FWebView> View;
	View.emplace(FEndpoint{"127.0.0.1", 0}, "{}");
	FRawStream Stream(View->LocalEndpoint().Port);
	ASSERT_TRUE(Stream.ReadUntil("event: rig"));
	std::thread Stopper([&] { View.reset(); });
	EXPECT_TRUE(Stream.ReadUntil("\r\n0\r\n\r\n")) << Stream.Text();
	EXPECT_NE(Stream.Text().find("Connection: close\r\n"), std::string::npos) << Stream.Text();
	EXPECT_NE(Stream.Text().find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << Stream.Text();
	const std::size_t Ended = Stream.Text().size();
	Stream.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
	Stream.ReadToEnd();
	const std::string After = Stream.Text().substr(Ended);
	EXPECT_TRUE(After.empty() || After.find("retry: 1000\n\n") != std::string::npos) << "answered in part: " << After;
	Stopper.join();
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
		{"localhost:8080", "is not ADDR:PORT"},
		{"99999", "is not ADDR:PORT"},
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

// What another site's page, a client with a body or one that trickles its request gets: a
// page that names this machine by a name its owner controls (DNS rebinding) is refused; a
// POST is refused before its body is read; a request that stops coming is dropped.
TEST(WebView, ForeignNamesBodiesAndTricklesAreRefused)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}", {"rig.local"});
	const std::uint16_t Port = View.LocalEndpoint().Port;
	const struct
	{
		const char* Request;
		const char* Status;
	} Cases[] = {
		{"GET / HTTP/1.1\r\nHost: evil.example:8080\r\nConnection: close\r\n\r\n", "HTTP/1.1 403"},
		{"GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
		{"GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
		{"GET / HTTP/1.1\r\nHost: [::1]:8080\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
		{"GET / HTTP/1.1\r\nHost: rig.local:8080\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
		{"GET / HTTP/1.1\r\nHost: rig.local.evil.example\r\nConnection: close\r\n\r\n", "HTTP/1.1 403"},
		// 1.5 GB announced, none sent: the answer comes at once, nothing waits for the body.
		{"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1500000000\r\n\r\n", "HTTP/1.1 413"},
		{"PUT / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 405"},
	};
	for (const auto& Case : Cases)
	{
		FRawStream Client(Port, 0, Case.Request);
		Client.ReadToEnd();
		EXPECT_EQ(Client.Text().rfind(Case.Status, 0), 0u) << Case.Request << "\n" << Client.Text().substr(0, 300);
		EXPECT_NE(Client.Text().find("X-Content-Type-Options: nosniff"), std::string::npos) << Case.Request;
	}
	FRawStream Foreign(Port, 0, Cases[0].Request);
	Foreign.ReadToEnd();
	EXPECT_NE(Foreign.Text().find("--allow-host evil.example"), std::string::npos) << Foreign.Text();

	// Half a request line, then silence: dropped at the first second without a byte, long
	// before ReadToEnd's own five.
	FRawStream Trickle(Port, 0, "GET / HT");
	const auto Start = std::chrono::steady_clock::now();
	Trickle.ReadToEnd();
	EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(4500)) << Trickle.Text();
}

// A stream that stops shows as stopped: the frame says how long since the last datagram, and
// the silence so far counts as the longest gap.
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
	EXPECT_DOUBLE_EQ(Frame["longest_gap_ms"].get<double>(), 5000.0);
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

// Clients that send their request a byte at a time, each byte within the read timeout, as
// many as the server has workers: each is dropped once its header is overdue, and a page
// asked for meanwhile is answered within about that time, not held up for good.
TEST(WebView, ClientsThatTrickleTheirRequestsAreDroppedOnceTheHeaderIsOverdue)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}");
	const std::uint16_t Port = View.LocalEndpoint().Port;
	std::vector<std::unique_ptr<FTrickle>> Trickles;
	Trickles.reserve(FWebView::MostStreams + 4);
	for (int Client = 0; Client < FWebView::MostStreams + 4; ++Client)
	{
		Trickles.push_back(std::make_unique<FTrickle>(Port, std::chrono::milliseconds(300)));
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	const auto Asked = std::chrono::steady_clock::now();
	httplib::Client Browser("127.0.0.1", Port);
	Browser.set_read_timeout(10, 0);
	const httplib::Result Page = Browser.Get("/");
	const auto Waited = std::chrono::steady_clock::now() - Asked;
	ASSERT_TRUE(Page) << httplib::to_string(Page.error());
	EXPECT_EQ(Page->status, 200);
	EXPECT_LT(Waited, FWebView::HeaderDeadline + std::chrono::seconds(3)) << "the page waited for the trickles";
	for (const auto& Trickle : Trickles)
	{
		for (int Wait = 0; Wait < 100 && !Trickle->ClosedAfter(); ++Wait)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		ASSERT_TRUE(Trickle->ClosedAfter()) << "a trickle was never dropped";
		EXPECT_LT(*Trickle->ClosedAfter(), FWebView::HeaderDeadline + std::chrono::seconds(3));
	}
}

// Stopping ends every client at once: a client trickling its request, a browser that stopped
// reading a stream, and one that reads.
TEST(WebView, StoppingEndsEveryClientAtOnceWhateverItDoes)
{
	std::optional<FWebView> View;
	View.emplace(FEndpoint{"127.0.0.1", 0}, "{}");
	const std::uint16_t Port = View->LocalEndpoint().Port;
	const FTrickle Trickle(Port, std::chrono::milliseconds(300));
	FRawStream Stalled(Port, 1024);
	ASSERT_TRUE(Stalled.ReadUntil("event: rig"));
	FRawStream Watching(Port);
	ASSERT_TRUE(Watching.ReadUntil("event: rig"));
	// Enough to fill the stalled browser's socket, so that its writer is blocked.
	View->Publish("{\"pad\":\"" + std::string(4 << 20, 'p') + "\"}");
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	const auto Stopping = std::chrono::steady_clock::now();
	View.reset();
	const auto Took = std::chrono::steady_clock::now() - Stopping;
	// Under a second on an idle machine (a stalled stream is given 0.7 s to end cleanly); the
	// bound leaves room for a loaded one.
	EXPECT_LT(Took, std::chrono::milliseconds(1500)) << std::chrono::duration_cast<std::chrono::milliseconds>(Took).count() << " ms to stop";
}

// Browsers keep their connections open for the next request. A connection kept waiting holds
// a worker, so twice as many browsers as workers would queue behind each other's idle
// connections: each answer closes its connection instead, and every browser is served at once.
TEST(WebView, ConnectionsKeptOpenByBrowsersHoldNoWorker)
{
	const FWebView View(FEndpoint{"127.0.0.1", 0}, "{}");
	std::vector<std::unique_ptr<FRawStream>> Browsers;
	constexpr int Count = 2 * (FWebView::MostStreams + 4); // twice the workers
	Browsers.reserve(Count);
	const auto Start = std::chrono::steady_clock::now();
	for (int Browser = 0; Browser < Count; ++Browser)
	{
		Browsers.push_back(std::make_unique<FRawStream>(View.LocalEndpoint().Port, 0, "GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
	}
	for (const auto& Browser : Browsers)
	{
		Browser->ReadToEnd(); // returns at the server's close, or after 5 s
		EXPECT_EQ(Browser->Text().rfind("HTTP/1.1 200", 0), 0u) << Browser->Text().substr(0, 200);
		EXPECT_NE(Browser->Text().find("Connection: close\r\n"), std::string::npos) << Browser->Text().substr(0, 300);
	}
	EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(4)) << "the browsers waited on each other's open connections";
}
