/*
 * Exercises the UDP sender's start, send and close calls in different orders and checks them from
 * three sides: the texts shown on screen, the datagrams that reach a loopback receiver, and the
 * calls noted by a recording socket subsystem. The sender is driven through static functions, so
 * an open socket and its destination persist from one call to the next, and several cases depend
 * on that. A test that counts socket calls installs its recorder before the first start, because a
 * socket created earlier would not pass through it.
 */
#include "AxisCommand.h"
#include "FaultySocketSubsystem.h"
#include "SenderFixture.h"

using TestSupport::BytesOf;

namespace
{
	const std::string Initialized = "UDP Sender Initialized Successfully!!!";

	// Port is text, not a number, because the sender prints the file's port as a floating-point
	// value with six decimals. A file that gives no port shows as 0.000000. The message reports
	// the file's part alone, never the parameters that end up being used.
	std::string FileMessage(const std::string& IP, const std::string& Port)
	{
		return "RemoteAddress From Game.ini: [MyUDP] RemoteIP=" + IP + ", RemotePort= " + Port;
	}

	using LifecycleTest = TestSupport::FSenderTest;
}

TEST_F(LifecycleTest, StartWithoutFileUsesTheParameters)
{
	TestSupport::FFaultySocketSubsystem Recording;
	// Address and port are left to the function's defaults here. The missing file contributes an
	// empty address and port 0, which is what the message shows, while the destination recorded
	// below comes from the defaults.
	EXPECT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT("Missing.txt")));
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{FileMessage("", "0.000000"), Initialized}));
	// Check where the default would send without sending there: the fault socket reports bytes instead.
	Recording.Faults.ReportedBytesSent = 3;
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendByte(BytesOf("run").data(), 3));
	EXPECT_EQ(Recording.Calls.Destinations, std::vector<std::string>{"192.168.1.101:11000"});
}

TEST_F(LifecycleTest, FileValuesTakePrecedenceOneByOne)
{
	const struct
	{
		const char* Why;
		std::string Contents;
		std::string ShownIP;
		// PORT in this field and in Contents is a placeholder for the receiver's port, which is
		// known only at run time.
		std::string ShownPort;
		bool bUsesFileIP;
		// Decides which receiver the parameter names. It is false for file port 0 and for a port
		// without digits, since both leave the parameter in force.
		bool bUsesFilePort;
	} Cases[] = {
		{"file sets both", "RemoteIP:127.0.0.1\nRemotePort:PORT\n", "127.0.0.1", "PORT.000000", true, true},
		{"file sets only the address", "RemoteIP:127.0.0.1\n", "127.0.0.1", "0.000000", true, false},
		{"file sets only the port", "RemotePort:PORT\n", "", "PORT.000000", false, true},
		{"file port 0", "RemoteIP:127.0.0.1\nRemotePort:0\n", "127.0.0.1", "0.000000", true, false},
		{"port without digits", "RemotePort:none\n", "", "0.000000", false, false},
	};
	for (const auto& Case : Cases)
	{
		const std::string Port = std::to_string(Receiver.Port());
		std::string Contents = Case.Contents;
		// The search is case-sensitive, so the key RemotePort is not touched. With a receiver on
		// 40000, "RemotePort:PORT" becomes "RemotePort:40000", and further down "PORT.000000"
		// becomes "40000.000000".
		if (const std::size_t At = Contents.find("PORT"); At != std::string::npos)
		{
			Contents.replace(At, 4, Port);
		}
		Project.WriteContentFile("Rig/UDP.txt", Contents);
		Screen.Clear();
		// The parameters point at the receiver too, so that every case sends on loopback only;
		// the file's part shows in the message and in the port that the datagram reaches.
		TestSupport::FLoopbackReceiver Other;
		// When the file names a port, the parameter points at Other, so a datagram at Receiver
		// proves that the file won. Otherwise the parameter names Receiver, and arrival there
		// proves that the parameter was kept.
		const int32 ParameterPort = Case.bUsesFilePort ? Other.Port() : Receiver.Port();
		ASSERT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT("Rig/UDP.txt"), TEXT("127.0.0.1"), ParameterPort)) << Case.Why;
		std::string ShownPort = Case.ShownPort;
		if (const std::size_t At = ShownPort.find("PORT"); At != std::string::npos)
		{
			ShownPort.replace(At, 4, Port);
		}
		EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{FileMessage(Case.ShownIP, ShownPort), Initialized})) << Case.Why;
		EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendByte(BytesOf("stop").data(), 4)) << Case.Why;
		EXPECT_EQ(Receiver.Receive(), BytesOf("stop")) << Case.Why;
	}
}

// A bad address in the file is not skipped in favour of a good parameter: the start fails and
// names the file's text. The last check guards the caller's string, which must not be overwritten
// when the file's address takes its place.
TEST_F(LifecycleTest, FileAddressReplacesTheParameterAndTheCallersTextStays)
{
	Project.WriteContentFile("UDP.txt", "RemoteIP:not-an-address\n");
	const FString RemoteIP = TEXT("127.0.0.1");
	EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT("UDP.txt"), RemoteIP, Receiver.Port()));
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{FileMessage("not-an-address", "0.000000"), "IP address was not valid!not-an-address"}));
	EXPECT_EQ(TestSupport::ToUtf8(RemoteIP), "127.0.0.1");
}

TEST_F(LifecycleTest, RejectedAddressesLeaveTheSenderIdle)
{
	// The sender is stricter than the address parser, which takes "::1" and an empty or
	// non-numeric port suffix. The large suffixes catch wrapping: 4294978296 is 2^32 + 11000 and
	// would pass as 11000 in 32 bits, and 18446744073709551617 is 2^64 + 1 and would pass as 1 in
	// 64 bits.
	const char* const Rejected[] = {"", " 127.0.0.1", "127.0.0.1 ", "1.2.3", "256.1.1.1", "1.2.3.4.5", "localhost", "01.2.3.4",
		// The IPv4 socket cannot reach an IPv6 address: no start may report success for one.
		"::1", "[::1]", "[::1]:80", "::ffff:127.0.0.1", "fe80::1%1",
		// A port suffix is set through a check that is fatal outside 0..65535: only 1..65535 gets there.
		"127.0.0.1:65536", "127.0.0.1:4294978296", "127.0.0.1:18446744073709551617", "127.0.0.1:-1", "127.0.0.1:0", "127.0.0.1:", "127.0.0.1:80x",
		"127.0.0.1: 80", "127.0.0.1:+80", "127.0.0.1:80:81"};
	for (const char* Address : Rejected)
	{
		Screen.Clear();
		Log.Clear();
		EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), FString(Address), Receiver.Port())) << Address;
		const std::string NotValid = std::string("IP address was not valid!") + Address;
		EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{FileMessage("", "0.000000"), NotValid}));
		EXPECT_EQ(Log.Lines(TEXT("LogVelomarSixAxis")), std::vector<std::string>{"LogVelomarSixAxis: Warning: " + NotValid}) << Address;
		// No start has succeeded in this test, so each pass still finds the sender without a
		// socket. The failed send adds its own text after the two checked above, hence back()
		// below.
		EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("x"))) << "no socket after a rejected first start";
		EXPECT_EQ(Screen.Texts().back(), "No sender socket") << Address;
	}
}

TEST_F(LifecycleTest, AnAddressWithAPortSuffixReachesThePinPort)
{
	TestSupport::FLoopbackReceiver Other;
	// The suffixes cover both ends of the valid range, a leading zero, and a port where someone
	// listens. Only the last could show a datagram going astray, which the check after the loop
	// looks for.
	for (const std::string& Suffix : std::vector<std::string>{":1", ":65535", ":011000", ":" + std::to_string(Other.Port())})
	{
		const std::string Address = "127.0.0.1" + Suffix;
		ASSERT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), FString(Address.c_str()), Receiver.Port())) << Address;
		EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("run"))) << Address;
		EXPECT_EQ(Receiver.Receive(), BytesOf("run")) << "the pin's port decides, not the suffix: " << Address;
	}
	EXPECT_FALSE(Other.Receive(std::chrono::milliseconds(50)));
}

TEST_F(LifecycleTest, PortsOutsideTheRangeAreRejectedNotWrapped)
{
	// 65536 + 11000 keeps 11000 in its low 16 bits, so a narrowing cast would turn it into a
	// usable port. The smallest int32 is written as a subtraction because 2147483648 does not fit
	// an int literal.
	for (const int32 Port : {0, -1, 65536, 65536 + 11000, 2147483647, -2147483647 - 1})
	{
		Screen.Clear();
		EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), Port)) << Port;
		// This must be an ASSERT, since the next line indexes the second text.
		ASSERT_EQ(Screen.Texts().size(), 2u) << Port;
		EXPECT_EQ(Screen.Texts()[1], "Port was not valid!" + std::to_string(Port) + " (the remote port must lie between 1 and 65535)");
		EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("x")));
	}
	Project.WriteContentFile("UDP.txt", "RemotePort:-1\n");
	// Port 0 in a file counts as not given and falls back to the parameter, but -1 counts as given
	// and is rejected.
	EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT("UDP.txt"), TEXT("127.0.0.1"), Receiver.Port())) << "a file port of -1 replaces the parameter";
	// 2^32 + 11000: a 32-bit read would wrap it to the default port on Linux and Mac.
	Project.WriteContentFile("UDP.txt", "RemotePort:4294978296\n");
	Screen.Clear();
	EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT("UDP.txt"), TEXT("127.0.0.1"), Receiver.Port()));
	// The two texts differ on purpose. The file message prints the port as a float, whose steps
	// are 512 wide just above 2^32, so 11000 becomes 21 * 512 = 10752 and the sum 4294978048. The
	// rejection prints the exact integer.
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{FileMessage("", "4294978048.000000"),
								  "Port was not valid!4294978296 (the remote port must lie between 1 and 65535)"}));
	EXPECT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), 65535));
}

// A rejected start does not touch the open socket, yet it does replace the destination. Later
// sends therefore go through the old socket to the new address object.
TEST_F(LifecycleTest, RejectedStartWhileOpenKeepsTheSocketWithTheNewAddress)
{
	TestSupport::FFaultySocketSubsystem Recording;
	StartTowardsReceiver();
	EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("bogus"), 4242));
	EXPECT_EQ(Recording.Calls.Creates, 1) << "no new socket for a rejected start";
	EXPECT_EQ(Recording.Calls.Closes, 0) << "the open socket stays open";
	Recording.Faults.ReportedBytesSent = 4;
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendByte(BytesOf("stop").data(), 4));
	EXPECT_EQ(Recording.Calls.Destinations, std::vector<std::string>{"0.0.0.0:4242"}) << "the rejected start's address object is in use";
}

TEST_F(LifecycleTest, StartWhileOpenReplacesAndReleasesTheEarlierSocket)
{
	TestSupport::FFaultySocketSubsystem Recording;
	TestSupport::FLoopbackReceiver Second;
	StartTowardsReceiver();
	EXPECT_TRUE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), Second.Port()));
	// One close and one destroy belong to the first socket; the one still alive is its
	// replacement.
	EXPECT_EQ(Recording.Calls.Closes, 1);
	EXPECT_EQ(Recording.Calls.Destroys, 1);
	EXPECT_EQ(Recording.LiveSockets, 1);
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("second")));
	EXPECT_EQ(Second.Receive(), BytesOf("second"));
	EXPECT_FALSE(Receiver.Receive(std::chrono::milliseconds(50)));
	UUDPSender::CloseUDPSender();
	EXPECT_EQ(Recording.LiveSockets, 0);
}

// The first close finds no socket and the last finds it already released, so just the middle one
// may be counted. The empty screen also relies on StartTowardsReceiver leaving no texts behind.
TEST_F(LifecycleTest, CloseIsQuietAndIdempotent)
{
	TestSupport::FFaultySocketSubsystem Recording;
	UUDPSender::CloseUDPSender();
	StartTowardsReceiver();
	UUDPSender::CloseUDPSender();
	UUDPSender::CloseUDPSender();
	EXPECT_EQ(Recording.Calls.Closes, 1);
	EXPECT_EQ(Recording.Calls.Destroys, 1);
	EXPECT_TRUE(Screen.Messages().empty());
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("x")));
}

TEST_F(LifecycleTest, StartCloseStartOpensAFreshSocket)
{
	StartTowardsReceiver();
	UUDPSender::CloseUDPSender();
	StartTowardsReceiver();
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("back")));
	EXPECT_EQ(Receiver.Receive(), BytesOf("back"));
}

TEST_F(LifecycleTest, ConstructingASenderReleasesTheSocket)
{
	TestSupport::FFaultySocketSubsystem Recording;
	StartTowardsReceiver();
	// The constructor itself releases the shared socket, although this object never started it.
	const UUDPSender Sender;
	EXPECT_TRUE(Sender.ShowOnScreenDebugMessages);
	EXPECT_EQ(Recording.LiveSockets, 0) << "the open socket is closed, not leaked";
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("x")));
	EXPECT_EQ(Screen.Texts(), std::vector<std::string>{"No sender socket"});
}

TEST_F(LifecycleTest, ReceiveBufferRequestIsTheGrantedSendSize)
{
	// Each pass builds its own recorder, so the request lists start empty and hold one entry. The
	// faults go in through the constructor, before the start that asks for the buffers.
	for (const std::optional<int32> Granted : {std::optional<int32>(), std::optional<int32>(65536)})
	{
		TestSupport::FSocketFaults Faults;
		Faults.GrantedSendBufferSize = Granted;
		TestSupport::FFaultySocketSubsystem Recording(Faults);
		StartTowardsReceiver();
		ASSERT_EQ(Recording.Calls.SendBufferRequests, std::vector<int32>{2097152});
		ASSERT_EQ(Recording.Calls.ReceiveBufferRequests.size(), 1u);
		if (Granted)
		{
			EXPECT_EQ(Recording.Calls.ReceiveBufferRequests[0], *Granted);
		}
		else
		{
			EXPECT_GT(Recording.Calls.ReceiveBufferRequests[0], 0) << "what the system granted";
		}
		// Closing while Recording is still installed lets the next pass begin without an open
		// socket.
		UUDPSender::CloseUDPSender();
	}
}

TEST_F(LifecycleTest, EmptySocketNameIsAllowed)
{
	EXPECT_TRUE(UUDPSender::StartUDPSender(FString(), TEXT(""), TEXT("127.0.0.1"), Receiver.Port()));
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("x")));
}

TEST_F(LifecycleTest, ABuildWithoutSocketLeavesTheSenderIdle)
{
	TestSupport::FFaultySocketSubsystem Failing;
	StartTowardsReceiver();
	// Set only after the first start, so that a real socket is open when the second start fails.
	Failing.Faults.bFailCreate = true;
	EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), Receiver.Port()));
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{FileMessage("", "0.000000"),
								  "UDP Sender socket could not be created! The log says why; then call StartUDPSender again"}));
	EXPECT_EQ(Failing.LiveSockets, 0) << "the earlier socket was released too";
	EXPECT_FALSE(Log.Lines(TEXT("LogSockets")).empty()) << "the builder logs why";
	EXPECT_TRUE(Failing.Calls.SendBufferRequests.size() == 1) << "only the first start asked for buffers";
	EXPECT_FALSE(UUDPSender::ZarnUDPSender_SendStr(TEXT("x")));
}

TEST_F(LifecycleTest, NoSocketSubsystemIsAClearFailure)
{
	StartTowardsReceiver();
	{
		// With a null subsystem installed, the start and the close each report the problem, hence
		// the text twice below. The null lasts for this block; afterwards sockets work again.
		const StandIn::FScopedSocketSubsystem None(nullptr);
		EXPECT_FALSE(UUDPSender::StartUDPSender(TEXT("Rig"), TEXT(""), TEXT("127.0.0.1"), Receiver.Port()));
		UUDPSender::CloseUDPSender();
	}
	const std::string NoSubsystem = "No socket subsystem: this platform offers no sockets to the UDP sender";
	EXPECT_EQ(Screen.Texts(), (std::vector<std::string>{FileMessage("", "0.000000"), NoSubsystem, NoSubsystem}));
	// The close above could not release the socket, so the one from the first start still carries
	// this datagram.
	EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("still open"))) << "a socket that cannot be released stays in use";
	EXPECT_EQ(Receiver.Receive(), BytesOf("still open"));
}
