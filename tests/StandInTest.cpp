// The stand-in itself, where the plug-in depends on how the engine behaves: each case is what
// the engine's 5.4.1 sources do, so that a fault the engine would expose shows here too.
#include "Components/ActorComponent.h"
#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "IPAddress.h"
#include "Misc/AutomationTest.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "StandIn/Level.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
	// Each call makes a separate address object, so a port or IP set in one case cannot carry over
	// to the next.
	TSharedRef<FInternetAddr> NewAddress()
	{
		return ISocketSubsystem::Get()->CreateInternetAddr();
	}

	// What a level did to its components, in order: "Name begin", "Name tick 0.25", "Name end 3".
	std::vector<std::string> Calls;

	// Appends to the shared Calls list, so one list shows the order across several components and
	// the core ticker. The test clears it before each phase it wants to compare.
	class URecordingComponent : public UActorComponent
	{
	public:
		std::string Name;

		void BeginPlay() override
		{
			UActorComponent::BeginPlay();
			Calls.push_back(Name + " begin");
		}
		void EndPlay(const EEndPlayReason::Type Reason) override
		{
			// The reason is written as its number: RemovedFromWorld appears as "end 3".
			Calls.push_back(Name + " end " + std::to_string(static_cast<int>(Reason)));
			UActorComponent::EndPlay(Reason);
		}
		void TickComponent(const float DeltaTime, const ELevelTick TickType, FActorComponentTickFunction* const Tick) override
		{
			UActorComponent::TickComponent(DeltaTime, TickType, Tick);
			// std::to_string prints six decimals, and the first five characters are enough to
			// compare: 0.250000 becomes "0.250".
			Calls.push_back(Name + " tick " + std::to_string(DeltaTime).substr(0, 5) + (TickType == LEVELTICK_PauseTick ? " paused" : ""));
		}
	};

	// Sets the tick options right after adding the component. The test calls this before
	// Level.BeginPlay, so the options are in place before the first tick that could use them.
	URecordingComponent& AddRecording(StandIn::FLevel& Level, AActor& Owner, const char* Name, const ETickingGroup Group,
		const bool bCanEverTick = true, const bool bTickEvenWhenPaused = false)
	{
		URecordingComponent& Component = Level.AddComponent<URecordingComponent>(Owner);
		Component.Name = Name;
		Component.PrimaryComponentTick.TickGroup = Group;
		Component.PrimaryComponentTick.bCanEverTick = bCanEverTick;
		Component.PrimaryComponentTick.bTickEvenWhenPaused = bTickEvenWhenPaused;
		return Component;
	}
}

// A level's life as the engine's world runs it: nothing ticks before BeginPlay or without a tick
// that may ever run; the groups in order; the delta dilated, clamped to 0.4 s of real time, and
// the actor's own dilation on it; paused, only what ticks even when paused; EndPlay with its reason.
TEST(StandInLevel, RunsALevelsLifeAsTheEngine)
{
	Calls.clear();
	int CoreTicks = 0;
	// The ticker stands for work outside the level: it runs before BeginPlay, while paused and
	// after the actor is gone. Returning true keeps it registered. It captures a local by
	// reference, so it must be removed before the test returns.
	const FTSTicker::FDelegateHandle Counting = FTSTicker::GetCoreTicker().AddTicker(TEXT("Count"), 0.0f,
		[&CoreTicks](float)
		{
			++CoreTicks;
			Calls.push_back("core ticker");
			return true;
		});
	{
		StandIn::FLevel Level;
		AActor& Car = Level.SpawnActor();
		// Added in the reverse of their tick order. BeginPlay follows the order of adding, so
		// "late" comes first there, while the tick groups put "early" first in each frame.
		AddRecording(Level, Car, "late", TG_PostPhysics);
		AddRecording(Level, Car, "early", TG_PrePhysics, true, true);
		// A component that may never tick still gets its BeginPlay and EndPlay.
		AddRecording(Level, Car, "never", TG_PrePhysics, false);
		Level.Frame(0.25f);
		EXPECT_EQ(Calls, std::vector<std::string>{"core ticker"}) << "nothing ticks before BeginPlay";
		Calls.clear();
		Level.BeginPlay();
		EXPECT_EQ(Calls, (std::vector<std::string>{"late begin", "early begin", "never begin"}));
		const struct
		{
			const char* Name;
			float Real;
			// World dilation applies after the clamp: 0.25 s at dilation 2 gives 0.5, above the
			// 0.4 limit, while 1 s at dilation 1 is cut to 0.4. The actor's factor then scales the
			// result: 0.25 * 0.5 = 0.125.
			float WorldDilation;
			float ActorDilation;
			bool bPaused;
			std::vector<std::string> Expected;
		} Frames[] = {
			{"a frame", 0.25f, 1.0f, 1.0f, false, {"early tick 0.250", "late tick 0.250", "core ticker"}},
			{"dilated", 0.25f, 2.0f, 1.0f, false, {"early tick 0.500", "late tick 0.500", "core ticker"}},
			{"clamped", 1.0f, 1.0f, 1.0f, false, {"early tick 0.400", "late tick 0.400", "core ticker"}},
			{"the actor's own dilation", 0.25f, 1.0f, 0.5f, false, {"early tick 0.125", "late tick 0.125", "core ticker"}},
			{"paused", 0.25f, 1.0f, 1.0f, true, {"early tick 0.250 paused", "core ticker"}},
		};
		for (const auto& Frame : Frames)
		{
			Calls.clear();
			// All three settings are written for every frame, so no row inherits the dilation or
			// pause of the row before.
			Level.GetWorld().GetWorldSettings()->SetTimeDilation(Frame.WorldDilation);
			Car.CustomTimeDilation = Frame.ActorDilation;
			Level.SetPaused(Frame.bPaused);
			Level.Frame(Frame.Real);
			EXPECT_EQ(Calls, Frame.Expected) << Frame.Name;
			EXPECT_EQ(Level.GetWorld().IsPaused(), Frame.bPaused) << Frame.Name;
		}
		Calls.clear();
		// Removal ends the components at once, in the order they were added. The frame after it
		// adds only the core ticker, which shows that the removed actor no longer ticks.
		Level.RemoveActor(Car, EEndPlayReason::RemovedFromWorld);
		Level.Frame(0.25f);
		EXPECT_EQ(Calls, (std::vector<std::string>{"late end 3", "early end 3", "never end 3", "core ticker"}));
	}
	FTSTicker::RemoveTicker(Counting);
	EXPECT_GT(CoreTicks, 0);
}

// The parser is lenient about ports: a missing or empty suffix keeps the port set earlier, and
// letters yield port 0. The sender therefore has to check a suffix itself before it passes the
// text on.
TEST(StandInAddress, SetIpTakesWhatTheEngineTakes)
{
	const struct
	{
		const TCHAR* Text;
		bool bValid;
		const char* Shown;
		const char* Protocol;
	} Cases[] = {
		{TEXT("192.168.1.101"), true, "192.168.1.101:7", "IPv4"},
		{TEXT("10.0.0.1:80"), true, "10.0.0.1:80", "IPv4"},
		{TEXT("10.0.0.1:"), true, "10.0.0.1:7", "IPv4"},
		{TEXT("10.0.0.1:abc"), true, "10.0.0.1:0", "IPv4"},
		{TEXT("[10.0.0.1]"), true, "10.0.0.1:7", "IPv4"},
		{TEXT("::1"), true, "[::1]:7", "IPv6"},
		{TEXT("[::1]:80"), true, "[::1]:80", "IPv6"},
		{TEXT("01.2.3.4"), false, "", ""},
		{TEXT("1.2.3"), false, "", ""},
		{TEXT("localhost"), false, "", ""},
		{TEXT(" 1.2.3.4"), false, "", ""},
		{TEXT(""), false, "", ""},
	};
	for (const auto& Case : Cases)
	{
		const TSharedRef<FInternetAddr> Address = NewAddress();
		Address->SetPort(7);
		// Starts as the opposite of the expected answer, so a SetIp that failed to write the flag
		// would be noticed.
		bool bValid = !Case.bValid;
		Address->SetIp(Case.Text, bValid);
		const std::string Text = TestSupport::ToUtf8(FString(Case.Text));
		EXPECT_EQ(bValid, Case.bValid) << Text;
		if (Case.bValid)
		{
			EXPECT_EQ(TestSupport::ToUtf8(Address->ToString(true)), Case.Shown) << Text;
			EXPECT_EQ(TestSupport::ToUtf8(Address->GetProtocolType().ToString()), Case.Protocol) << Text;
		}
	}
}

using StandInAddressDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process and matches the error output, so the abort
// does not end the test run. GoogleTest runs suites whose names end in DeathTest before the
// others. The last case reaches the same fatal check through a port suffix in SetIp.
TEST_F(StandInAddressDeathTest, APortOutsideSixteenBitsIsFatal)
{
	EXPECT_DEATH(NewAddress()->SetPort(65536), "Loss of data caused by narrowing conversion, In = 65536");
	EXPECT_DEATH(NewAddress()->SetPort(-1), "narrowing conversion");
	EXPECT_DEATH(
		{
			bool bValid = false;
			NewAddress()->SetIp(TEXT("127.0.0.1:70000"), bValid);
		},
		"In = 70000");
}

// The address parses well as IPv6, so the failure comes from the mismatch with the socket's
// protocol at the send, not from SetIp. It is reported as false, with zero bytes and one log line.
TEST(StandInSockets, AnIPv6DestinationIsRefusedByTheIPv4Socket)
{
	TestSupport::FLogCapture Log;
	ISocketSubsystem* const Subsystem = ISocketSubsystem::Get();
	FSocket* const Socket = Subsystem->CreateSocket(NAME_DGram, TEXT("test"), FNetworkProtocolTypes::IPv4);
	ASSERT_NE(Socket, nullptr);
	const TSharedRef<FInternetAddr> Destination = NewAddress();
	bool bValid = false;
	Destination->SetIp(TEXT("::1"), bValid);
	Destination->SetPort(9);
	const uint8 Byte = 'x';
	int32 BytesSent = 0;
	EXPECT_FALSE(Socket->SendTo(&Byte, 1, BytesSent, *Destination));
	EXPECT_EQ(BytesSent, 0);
	EXPECT_EQ(Log.Lines(TEXT("LogSockets")).size(), 1u);
	Subsystem->DestroySocket(Socket);
}

TEST(StandInStrings, ConversionsAndSplittingAsTheEngineDoesThem)
{
	// As a signed char 0xC3 is -61, and widening that to 16 bits gives 0xFFC3. Non-ASCII bytes
	// therefore need UTF8_TO_TCHAR. There, 0xE9 opens a three-byte sequence that 'z' cannot
	// continue, so it alone is replaced.
	EXPECT_EQ(FString("\xC3\xA9")[0], static_cast<TCHAR>(0xFFC3)) << "8-bit text is cast, and char is signed";
	EXPECT_EQ(TestSupport::ToUtf8(FString(UTF8_TO_TCHAR("a\xE9z"))), "a?z") << "undecodable UTF-8 becomes '?'";

	TArray<FString> Pieces;
	// The same array serves all four calls, and each returned count covers its own call only. The
	// false flag keeps empty pieces, so "a::b:" splits into "a", "", "b" and "".
	EXPECT_EQ(FString().ParseIntoArray(Pieces, TEXT(":"), false), 1) << "an empty text is one empty piece";
	EXPECT_EQ(FString().ParseIntoArray(Pieces, TEXT(":"), true), 0);
	EXPECT_EQ(FString(TEXT("a::b:")).ParseIntoArray(Pieces, TEXT(":"), false), 4);
	EXPECT_EQ(FString(TEXT("a")).ParseIntoArray(Pieces, TEXT(""), false), 0) << "no delimiter, no piece";

	TestSupport::FLogCapture Log;
	EXPECT_STREQ(StringCast<ANSICHAR>(TEXT("caf\u00e9")).Get(), "caf?");
	EXPECT_TRUE(Log.All().empty()) << "the engine's report of replaced characters logs nothing in 5.4";
}

TEST(StandInStrings, AtoiReadsAsLinuxDoes)
{
	const struct
	{
		const TCHAR* Text;
		int32 Atoi;
		int64 Atoi64;
	} Cases[] = {
		{TEXT(" 11000abc"), 11000, 11000},
		{TEXT("-1"), -1, -1},
		{TEXT("4294978296"), 11000, 4294978296},
		{TEXT("99999999999999999999"), -1, std::numeric_limits<int64>::max()},
		{TEXT("abc"), 0, 0},
	};
	for (const auto& Case : Cases)
	{
		const std::string Text = TestSupport::ToUtf8(FString(Case.Text));
		// 4294978296 is 2^32 + 11000, so its low half is 11000. The twenty nines saturate at the
		// largest int64, whose low 32 bits are all ones, which reads as -1.
		EXPECT_EQ(FCString::Atoi(Case.Text), Case.Atoi) << Text << ": the low 32 bits of strtol";
		EXPECT_EQ(FCString::Atoi64(Case.Text), Case.Atoi64) << Text;
	}
}

TEST(StandInNames, CompareWithoutCaseAndKeepTheFirstSpelling)
{
	// This must be the first use of the name in the process, since the spelling registered first
	// is the one that ToString returns later.
	const FName First(TEXT("VelomarBenchName"));
	EXPECT_TRUE(FName(TEXT("velomarbenchname")) == First);
	EXPECT_FALSE(FName(TEXT("VelomarBenchOther")) == First);
	EXPECT_EQ(TestSupport::ToUtf8(FName(TEXT("VELOMARBENCHNAME")).ToString()), "VelomarBenchName");
	EXPECT_TRUE(FName(TEXT("")).IsNone());
	EXPECT_TRUE(FName(TEXT("")) == NAME_None);
	EXPECT_TRUE(FName(TEXT("none")) == NAME_None);
	EXPECT_EQ(TestSupport::ToUtf8(NAME_None.ToString()), "None");
}

TEST(StandInMath, BitTestsSurviveFastMath)
{
	// volatile keeps the compiler from working out the divisions in advance. Under fast math it
	// may assume that NaN never occurs and drop a test such as x != x, so the checks have to look
	// at the bits.
	volatile double Zero = 0.0;
	const double NaN = Zero / Zero;
	const double Inf = 1.0 / Zero;
	EXPECT_TRUE(FMath::IsNaN(NaN));
	EXPECT_TRUE(FMath::IsNaN(-NaN));
	EXPECT_FALSE(FMath::IsNaN(Inf));
	EXPECT_FALSE(FMath::IsFinite(Inf));
	EXPECT_FALSE(FMath::IsFinite(-Inf));
	EXPECT_FALSE(FMath::IsFinite(NaN));
	EXPECT_TRUE(FMath::IsFinite(std::numeric_limits<double>::max()));
	// Compared through the sign bit because -0.0 == 0.0 is true and would hide a sign left in
	// place.
	EXPECT_EQ(std::signbit(FMath::Abs(-0.0)), false);
}

namespace
{
	// Gives the test below an object to call the comparisons on directly; the result of RunTest
	// plays no part there.
	class FProbeAutomationTest final : public FAutomationTestBase
	{
	public:
		FProbeAutomationTest()
			: FAutomationTestBase(TEXT("Probe"))
		{
		}
		bool RunTest(const FString&) override { return true; }
	};
}

TEST(StandInAutomation, ComparesAndCapturesAsTheEngineDoes)
{
	FProbeAutomationTest Test;
	EXPECT_TRUE(Test.TestEqual(TEXT("FStrings ignore case"), FString(TEXT("STOP")), FString(TEXT("stop"))));
	EXPECT_TRUE(Test.TestEqual(TEXT("an FString and a C string ignore case"), FString(TEXT("Run")), TEXT("run")));
	EXPECT_TRUE(Test.GetErrors().empty());
	// Two plain C strings compare with case, unlike the pairs above that include an FString. The
	// actual value comes before the expected one, as the message below shows.
	EXPECT_FALSE(Test.TestEqual(TEXT("C strings"), TEXT("STOP"), TEXT("stop")));
	ASSERT_EQ(Test.GetErrors().size(), 1u);
	EXPECT_EQ(TestSupport::ToUtf8(Test.GetErrors()[0]), "Expected 'C strings' to be \"stop\", but it was \"STOP\".");

	StandIn::CaptureLogLine(Test, {FName(TEXT("LogTemp")), ELogVerbosity::Error, TEXT("broken")});
	StandIn::CaptureLogLine(Test, {FName(TEXT("LogTemp")), ELogVerbosity::Warning, TEXT("odd")});
	StandIn::CaptureLogLine(Test, {FName(TEXT("LogTemp")), ELogVerbosity::Log, TEXT("fine")});
	// One error comes from the failed comparison above and one from the captured Error line. The
	// Log line adds to neither list.
	ASSERT_EQ(Test.GetErrors().size(), 2u) << "a logged Error fails the test";
	EXPECT_EQ(TestSupport::ToUtf8(Test.GetErrors()[1]), "LogTemp: broken [log]");
	EXPECT_EQ(Test.GetWarnings().size(), 1u) << "a Warning does not";
}
