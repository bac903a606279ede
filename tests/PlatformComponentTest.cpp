// The platform component through a level's life as the engine runs it (the stand-in's level:
// BeginPlay, frames in tick groups then the core ticker, pause, dilation, end of play), judged on
// the datagrams a loopback receiver gets: nothing moves unasked, nothing faster than the guard
// in real time, and the platform always home at the end.
#include "AxisCommand.h"
#include "Components/PrimitiveComponent.h"
#include "GameAxes.h"
#include "GameFramework/Actor.h"
#include "Math/UnrealMathUtility.h"
#include "PlatformState.h"
#include "SenderFixture.h"
#include "StandIn/Level.h"
#include "TestClock.h"
#include "VelomarMotion.h"
#include "VelomarPlatformComponent.h"
#include "VelomarSixAxisModule.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
	using TestSupport::FTestClock;
	using FCounts = std::array<int, 6>;

	// A datagram's six fields and the real time of the frame that sent it.
	struct FReceivedPose
	{
		FCounts Fields;
		double At = 0.0;
	};

	// A vehicle in the level: its body, the root, and the rig's component.
	struct FVehicle
	{
		AActor* Actor = nullptr;
		UPrimitiveComponent* Body = nullptr;
		UVelomarPlatformComponent* Platform = nullptr;
	};

	class PlatformComponentTest : public TestSupport::FSenderTest
	{
	public:
		void SetUp() override
		{
			// On from the last test's time: the platform's clock never runs backwards.
			FTestClock::Now += 1000.0;
			FTestClock::Freeze();
			VelomarSixAxis::GetPlatform().SetClock(&FTestClock::Read);
			Module.StartupModule();
			Level.emplace();
		}
		void TearDown() override
		{
			Level.reset();
			FTestClock::RunFromHere(10.0);
			Module.ShutdownModule();
			EXPECT_TRUE(VelomarSixAxis::GetPlatform().IsParked());
			VelomarSixAxis::GetPlatform().SetClock(nullptr);
			FSenderTest::TearDown();
			UAxisCommand::SetPositionLimit(FVector(0.0, 0.0, 0.0));
			UAxisCommand::SetRotationLimit(FVector(0.0, 0.0, 0.0));
		}

		// A vehicle whose component sends to the receiver, quick to engage and park.
		FVehicle AddVehicle(const int32 Port = 0)
		{
			FVehicle Vehicle;
			Vehicle.Actor = &Level->SpawnActor();
			Vehicle.Body = &Level->AddComponent<UPrimitiveComponent>(*Vehicle.Actor);
			Vehicle.Actor->SetRootComponent(Vehicle.Body);
			Vehicle.Platform = &Level->AddComponent<UVelomarPlatformComponent>(*Vehicle.Actor);
			Vehicle.Platform->RemoteIP = TEXT("127.0.0.1");
			Vehicle.Platform->RemotePort = (Port != 0) ? Port : Receiver.Port();
			Vehicle.Platform->GuardParameters.EngageSeconds = 0.5;
			Vehicle.Platform->GuardParameters.ParkSeconds = 1.0;
			return Vehicle;
		}

		// A hard start with a weave and a turn: enough to deflect every axis.
		static void Drive(const FVehicle& Vehicle, const double Seconds)
		{
			Vehicle.Body->ComponentVelocity = FVector(800.0 * Seconds, 600.0 * FMath::Sin(2.0 * Seconds), 0.0);
			Vehicle.Body->SetWorldRotation(FRotator(0.0, 30.0 * FMath::Sin(1.5 * Seconds), 5.0 * FMath::Sin(3.0 * Seconds)));
		}

		// One frame of the engine's loop: RealSeconds pass, the level ticks, then the core ticker.
		void Frame(const double RealSeconds, const std::optional<FVehicle>& Driven = std::nullopt)
		{
			FTestClock::Now += RealSeconds;
			if (Driven)
			{
				Drive(*Driven, FTestClock::Now - Started);
			}
			Level->Frame(static_cast<float>(RealSeconds));
			Drain();
		}
		void Frames(const double Seconds, const double RealSeconds, const std::optional<FVehicle>& Driven = std::nullopt)
		{
			for (double Passed = 0.0; Passed < Seconds; Passed += RealSeconds)
			{
				Frame(RealSeconds, Driven);
			}
		}

		// Every pose sent since the last call.
		std::vector<FReceivedPose> Sent()
		{
			Drain();
			return std::exchange(Received, {});
		}

		// The poses sent so far, up to a marker sent after them while the sender is open (loopback
		// delivers within the send); once it is closed, whatever it sent is queued already.
		void Drain()
		{
			if (!UUDPSender::IsSenderOpen())
			{
				while (const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive(std::chrono::milliseconds(1)))
				{
					Keep(*Bytes);
				}
				return;
			}
			EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("marker")));
			EXPECT_TRUE(Receiver.ReceiveUntil(TestSupport::BytesOf("marker"), [this](const TestSupport::FBytes& Bytes) { Keep(Bytes); }))
				<< "the marker arrives";
		}

		// A level's life at rest, so that the runs a test compares all start after a platform that
		// has had poses: the first pose ever sent counts a step that a start after a gap does not.
		void AfterAFirstLevel()
		{
			AddVehicle();
			Level->BeginPlay();
			Frames(0.5, 1.0 / 60.0);
			Level->EndPlay(EEndPlayReason::EndPlayInEditor);
			Frames(3.0, 1.0 / 60.0);
			Sent();
		}

		FVelomarSixAxisModule Module;
		std::optional<StandIn::FLevel> Level;
		double Started = FTestClock::Now;

	private:
		void Keep(const TestSupport::FBytes& Bytes)
		{
			const Velomar::FDecodedDatagram Decoded = Velomar::DecodeDatagram(Bytes);
			if (Decoded.Kind == Velomar::EDatagramKind::Motion)
			{
				Received.push_back(FReceivedPose{Decoded.Axes, FTestClock::Now});
			}
		}
		std::vector<FReceivedPose> Received;
	};

	// How far each field may move in a second at the guard's speeds, at the component's limits,
	// in the wire's 1024ths of a limit, in the game's axis order.
	FCounts FieldsPerSecond(const UVelomarPlatformComponent& Platform)
	{
		FCounts PerSecond{};
		for (std::size_t Input = 0; Input < Velomar::GameInputs.size(); ++Input)
		{
			const bool bMove = Input < 3;
			const int32 Axis = static_cast<int32>(Input % 3);
			const double Speed = bMove ? Platform.GuardParameters.MaxSpeed[Axis] : Platform.GuardParameters.MaxAngularSpeed[Axis];
			const double Limit = bMove ? Platform.PositionLimit[Axis] : Platform.RotationLimit[Axis];
			PerSecond[Velomar::GameInputs[Input].WireField] = static_cast<int>(FMath::FloorToDouble(1024.0 * Speed / Limit)) + 1;
		}
		return PerSecond;
	}

	// No field faster than the guard's speed over the real time between the frames that sent two
	// poses, with a count each of rounding.
	void ExpectWithinSpeed(const std::vector<FReceivedPose>& Poses, const FCounts& PerSecond, const std::string& Case)
	{
		for (std::size_t Index = 1; Index < Poses.size(); ++Index)
		{
			const double Seconds = Poses[Index].At - Poses[Index - 1].At;
			for (std::size_t Field = 0; Field < 6; ++Field)
			{
				const int Moved = std::abs(Poses[Index].Fields[Field] - Poses[Index - 1].Fields[Field]);
				ASSERT_LE(Moved, PerSecond[Field] * Seconds + 2.0) << Case << ", datagram " << Index << ", field " << Field;
			}
		}
	}

	int Largest(const std::vector<FReceivedPose>& Poses)
	{
		int Most = 0;
		for (const FReceivedPose& Pose : Poses)
		{
			for (const int Field : Pose.Fields)
			{
				Most = std::max(Most, std::abs(Field));
			}
		}
		return Most;
	}

	// A park under way brakes first, so that an axis may go on a little further before it comes
	// back: what holds is the guard's speed, and neutral at the end.
	void ExpectBroughtHome(const std::vector<FReceivedPose>& Poses, const FCounts& PerSecond, const std::string& Case)
	{
		ASSERT_FALSE(Poses.empty()) << Case;
		ExpectWithinSpeed(Poses, PerSecond, Case);
		EXPECT_EQ(Poses.back().Fields, FCounts{}) << Case;
	}
}

// Frames at 30 and 240 Hz, and with the world's and the actor's time dilation: the platform
// engages, follows the vehicle, and never moves faster in real time than the guard allows.
TEST_F(PlatformComponentTest, DrivesWithinTheGuardsSpeedsAtAnyRateAndDilation)
{
	const struct
	{
		const char* Name;
		double Rate;
		float WorldDilation;
		float ActorDilation;
	} Cases[] = {
		{"30 Hz", 30.0, 1.0f, 1.0f},
		{"240 Hz", 240.0, 1.0f, 1.0f},
		{"60 Hz, the world five times as fast", 60.0, 5.0f, 1.0f},
		{"60 Hz, the world slowed to a quarter, the actor twice as fast", 60.0, 0.25f, 2.0f},
	};
	for (const auto& Case : Cases)
	{
		Level.emplace();
		const FVehicle Vehicle = AddVehicle();
		Level->GetWorld().GetWorldSettings()->SetTimeDilation(Case.WorldDilation);
		Vehicle.Actor->CustomTimeDilation = Case.ActorDilation;
		Started = FTestClock::Now;
		Level->BeginPlay();
		Frames(4.0, 1.0 / Case.Rate, Vehicle);
		EXPECT_TRUE(Vehicle.Platform->IsEngaged()) << Case.Name;
		const std::vector<FReceivedPose> Poses = Sent();
		ExpectWithinSpeed(Poses, FieldsPerSecond(*Vehicle.Platform), Case.Name);
		EXPECT_GT(Largest(Poses), 50) << Case.Name << ": the platform follows the vehicle";
		FVector Move;
		FVector Rotate;
		Vehicle.Platform->GetLastPose(Move, Rotate);
		EXPECT_NE(Move, FVector(0.0, 0.0, 0.0)) << Case.Name;
		EXPECT_TRUE(FMath::IsFinite(Vehicle.Platform->GetTightestLegMargin())) << Case.Name;
		Vehicle.Platform->Park();
		// A slowed game counts the guard's time slower: its park takes longer in real time.
		Frames(3.0 / std::min(Case.WorldDilation * Case.ActorDilation, 1.0f), 1.0 / Case.Rate, Vehicle);
		EXPECT_TRUE(Vehicle.Platform->IsParked()) << Case.Name;
		ExpectBroughtHome(Sent(), FieldsPerSecond(*Vehicle.Platform), Case.Name);
		Level->EndPlay(EEndPlayReason::EndPlayInEditor);
		EXPECT_FALSE(UUDPSender::IsSenderOpen()) << Case.Name << ": parked, the components' sender closes";
	}
}

// A vehicle at rest, or one not engaged at BeginPlay, or engaged after a pause parked it: the
// platform moves only once it is asked to, and then only after Engage.
TEST_F(PlatformComponentTest, NothingMovesUnasked)
{
	{
		const FVehicle AtRest = AddVehicle();
		Level->BeginPlay();
		Frames(2.0, 1.0 / 60.0);
		EXPECT_TRUE(AtRest.Platform->IsEngaged());
		EXPECT_EQ(Largest(Sent()), 0) << "a vehicle at rest, engaged";
		Level->EndPlay(EEndPlayReason::EndPlayInEditor);
	}
	Level.emplace();
	const FVehicle Vehicle = AddVehicle();
	Vehicle.Platform->bEngageAtBeginPlay = false;
	Started = FTestClock::Now;
	Level->BeginPlay();
	Frames(2.0, 1.0 / 60.0, Vehicle);
	EXPECT_EQ(Largest(Sent()), 0) << "a driving vehicle, never engaged";
	EXPECT_TRUE(Vehicle.Platform->IsParked());
	Vehicle.Platform->Engage();
	Frames(2.0, 1.0 / 60.0, Vehicle);
	EXPECT_GT(Largest(Sent()), 50) << "engaged, it follows";
	// Paused, the component does not tick: the module parks the platform, and it stays parked
	// when play resumes until Engage.
	Level->SetPaused(true);
	Frames(3.0, 1.0 / 60.0, Vehicle);
	ExpectBroughtHome(Sent(), FieldsPerSecond(*Vehicle.Platform), "paused");
	EXPECT_TRUE(Vehicle.Platform->IsParked());
	Level->SetPaused(false);
	Frames(1.0, 1.0 / 60.0, Vehicle);
	EXPECT_EQ(Largest(Sent()), 0) << "resumed, not engaged again";
	Vehicle.Platform->Engage();
	Frames(1.0, 1.0 / 60.0, Vehicle);
	EXPECT_GT(Largest(Sent()), 0) << "engaged again";
	Level->EndPlay(EEndPlayReason::EndPlayInEditor);
	Frames(3.0, 1.0 / 60.0);
}

// However play ends, mid-motion, the module brings the platform home at the guard's limits,
// and the sender the component opened closes once it is home.
TEST_F(PlatformComponentTest, EveryEndOfPlayLeavesThePlatformHome)
{
	const struct
	{
		const char* Name;
		EEndPlayReason::Type Reason;
		bool bOneActor;
	} Cases[] = {
		{"destroyed", EEndPlayReason::Destroyed, true},
		{"streamed out", EEndPlayReason::RemovedFromWorld, true},
		{"a level transition", EEndPlayReason::LevelTransition, false},
		{"the end of Play In Editor", EEndPlayReason::EndPlayInEditor, false},
		{"quit", EEndPlayReason::Quit, false},
	};
	for (const auto& Case : Cases)
	{
		Level.emplace();
		const FVehicle Vehicle = AddVehicle();
		const FCounts PerSecond = FieldsPerSecond(*Vehicle.Platform);
		Started = FTestClock::Now;
		Level->BeginPlay();
		Frames(3.0, 1.0 / 60.0, Vehicle);
		ASSERT_GT(Largest(Sent()), 50) << Case.Name << ": deflected when play ends";
		if (Case.bOneActor)
		{
			Level->RemoveActor(*Vehicle.Actor, Case.Reason);
		}
		else
		{
			Level->EndPlay(Case.Reason);
		}
		if (Case.Reason == EEndPlayReason::Quit)
		{
			// The module goes with the application: its park, paced in real time, before it does. At
			// the wall clock's pace, so that no pacing step of a busy machine counts as a gap.
			FTestClock::RunFromHere(1.0);
			Module.ShutdownModule();
			FTestClock::Freeze();
			Module.StartupModule();
		}
		else
		{
			Frames(4.0, 1.0 / 60.0);
		}
		const std::vector<FReceivedPose> Poses = Sent();
		if (Case.Reason == EEndPlayReason::Quit)
		{
			// Paced by the wall clock, the poses' real times are not the frames'.
			ASSERT_FALSE(Poses.empty()) << Case.Name;
			EXPECT_EQ(Poses.back().Fields, FCounts{}) << Case.Name;
		}
		else
		{
			ExpectBroughtHome(Poses, PerSecond, Case.Name);
		}
		EXPECT_TRUE(VelomarSixAxis::GetPlatform().IsParked()) << Case.Name;
		EXPECT_FALSE(UUDPSender::IsSenderOpen()) << Case.Name;
	}
}

// Two components on one rig address share the sender: the first drives, the second says so
// and sends nothing, and the sender stays open until the last has gone and the platform is
// home. One towards another address while the sender is open sends nothing either, and says so.
TEST_F(PlatformComponentTest, ASecondComponentSendsNothingAndSaysSo)
{
	const struct
	{
		const char* Name;
		bool bSameAddress;
		const char* Told;
	} Cases[] = {
		{"the same address", true, "another component drives this rig"},
		{"another address", false, "the sender is open to another address"},
	};
	for (const auto& Case : Cases)
	{
		Level.emplace();
		const FVehicle First = AddVehicle();
		const FVehicle Second = AddVehicle(Case.bSameAddress ? 0 : Receiver.Port() + 1);
		Started = FTestClock::Now;
		Log.Clear();
		Screen.Clear();
		Level->BeginPlay();
		const auto Told = [&Case](const std::vector<std::string>& Lines)
		{ return std::ranges::any_of(Lines, [&Case](const std::string& Line) { return Line.find(Case.Told) != std::string::npos; }); };
		EXPECT_TRUE(Told(Log.Lines(TEXT("LogVelomarSixAxis")))) << Case.Name;
		EXPECT_TRUE(Told(Screen.Texts())) << Case.Name;
		for (int Index = 0; Index < 120; ++Index)
		{
			Frame(1.0 / 60.0, First);
			ASSERT_EQ(Sent().size(), 1u) << Case.Name << ": one pose a frame, the driver's";
		}
		EXPECT_TRUE(First.Platform->IsEngaged()) << Case.Name;
		EXPECT_FALSE(Second.Platform->IsEngaged()) << Case.Name;
		FVector Move;
		FVector Rotate;
		Second.Platform->GetLastPose(Move, Rotate);
		EXPECT_EQ(Move, FVector(0.0, 0.0, 0.0)) << Case.Name;
		const FCounts PerSecond = FieldsPerSecond(*First.Platform);
		Level->RemoveActor(*First.Actor, EEndPlayReason::Destroyed);
		Frames(3.0, 1.0 / 60.0);
		EXPECT_TRUE(VelomarSixAxis::GetPlatform().IsParked()) << Case.Name;
		EXPECT_EQ(UUDPSender::IsSenderOpen(), Case.bSameAddress) << Case.Name << ": open while a component uses it";
		ExpectBroughtHome(Sent(), PerSecond, Case.Name);
		Level->EndPlay(EEndPlayReason::EndPlayInEditor);
		EXPECT_FALSE(UUDPSender::IsSenderOpen()) << Case.Name;
	}
}

// A component that is told to send nothing (a menu level) opens no sender and sends nothing.
TEST_F(PlatformComponentTest, AMenuLevelsComponentSendsNothing)
{
	const FVehicle Vehicle = AddVehicle();
	Vehicle.Platform->bSendMotion = false;
	Level->BeginPlay();
	Frames(1.0, 1.0 / 60.0, Vehicle);
	EXPECT_FALSE(UUDPSender::IsSenderOpen());
	EXPECT_FALSE(Receiver.Receive(std::chrono::milliseconds(1))) << "nothing queued";
	EXPECT_FALSE(Vehicle.Platform->IsEngaged());
	Level->EndPlay(EEndPlayReason::LevelTransition);
}

// A root that does not simulate physics is turned by its change of rotation: the platform gets
// the same poses as from a simulated body reporting the angular velocity that turns it so.
TEST_F(PlatformComponentTest, AChangeOfRotationCuesAsThePhysicsAngularVelocity)
{
	const struct
	{
		const char* Name;
		FVector Spin; // deg/s about the world's axes
	} Cases[] = {
		{"a yaw", FVector(0.0, 0.0, 25.0)},
		{"a roll", FVector(12.0, 0.0, 0.0)},
		{"a pitch", FVector(0.0, -9.0, 0.0)},
	};
	const auto LevelsLife = [this](const bool bPhysics, const FVector& Spin)
	{
		Level.emplace();
		const FVehicle Vehicle = AddVehicle();
		Vehicle.Body->SetSimulatePhysics(bPhysics);
		Level->BeginPlay();
		constexpr double Step = 1.0 / 60.0;
		constexpr int AtRest = 10;
		for (int Index = 1; Index <= 120; ++Index)
		{
			// From rest, then about one world axis at a time: one of the rotator's own angles.
			const double Turned = std::max(Index - AtRest, 0) * Step;
			if (Index == AtRest + 1)
			{
				Vehicle.Body->SetPhysicsAngularVelocityInDegrees(Spin);
			}
			// Along +X the body rolls left and along +Y it pitches nose down, against FRotator's senses.
			Vehicle.Body->SetWorldRotation(FRotator(-Spin.Y * Turned, Spin.Z * Turned, -Spin.X * Turned));
			Frame(Step);
		}
		std::vector<FReceivedPose> Poses = Sent();
		Level->EndPlay(EEndPlayReason::EndPlayInEditor);
		Frames(3.0, Step);
		Sent();
		return Poses;
	};
	AfterAFirstLevel();
	for (const auto& Case : Cases)
	{
		const std::vector<FReceivedPose> Runs[2] = {LevelsLife(true, Case.Spin), LevelsLife(false, Case.Spin)};
		ASSERT_EQ(Runs[0].size(), Runs[1].size()) << Case.Name;
		EXPECT_GT(Largest(Runs[0]), 20) << Case.Name << ": the turn is cued";
		for (std::size_t Index = 0; Index < Runs[0].size(); ++Index)
		{
			for (std::size_t Field = 0; Field < 6; ++Field)
			{
				ASSERT_NEAR(Runs[0][Index].Fields[Field], Runs[1][Index].Fields[Field], 2) << Case.Name << ", datagram " << Index;
			}
		}
	}
}

// A preset by name is the preset's parameters, whatever the case of its letters; a name that is
// none is told, and moderate runs.
TEST_F(PlatformComponentTest, ACueingPresetByNameIsThatPresetsParameters)
{
	const struct
	{
		const char* Name;
		const TCHAR* Preset;
		FVelomarCueingParameters Same;
		bool bTold;
	} Cases[] = {
		{"gentle", TEXT("gentle"), UVelomarMotion::GentleCueing(), false},
		{"Aggressive", TEXT("Aggressive"), UVelomarMotion::AggressiveCueing(), false},
		{"a name of no preset", TEXT("Wild"), UVelomarMotion::ModerateCueing(), true},
	};
	const auto LevelsLife = [this](const FName& Preset, const FVelomarCueingParameters& Own)
	{
		Level.emplace();
		const FVehicle Vehicle = AddVehicle();
		Vehicle.Platform->CueingPreset = Preset;
		Vehicle.Platform->CueingParameters = Own;
		Started = FTestClock::Now;
		Level->BeginPlay();
		Frames(2.0, 1.0 / 60.0, Vehicle);
		std::vector<FReceivedPose> Poses = Sent();
		Level->EndPlay(EEndPlayReason::EndPlayInEditor);
		Frames(3.0, 1.0 / 60.0);
		Sent();
		return Poses;
	};
	AfterAFirstLevel();
	for (const auto& Case : Cases)
	{
		Log.Clear();
		const std::vector<FReceivedPose> Named = LevelsLife(FName(Case.Preset), FVelomarCueingParameters());
		const bool bTold = std::ranges::any_of(Log.Lines(TEXT("LogVelomarSixAxis")),
			[](const std::string& Line) { return Line.find("no cueing preset is called") != std::string::npos; });
		EXPECT_EQ(bTold, Case.bTold) << Case.Name;
		const std::vector<FReceivedPose> Own = LevelsLife(FName(TEXT("own")), Case.Same);
		ASSERT_EQ(Named.size(), Own.size()) << Case.Name;
		EXPECT_GT(Largest(Named), 50) << Case.Name;
		for (std::size_t Index = 0; Index < Named.size(); ++Index)
		{
			ASSERT_EQ(Named[Index].Fields, Own[Index].Fields) << Case.Name << ", datagram " << Index;
		}
	}
}

// With the workspace limit, no pose sent leaves a leg less than the margin of its stroke; the
// same drive without it, in the level after, goes beyond a short rig's reach.
TEST_F(PlatformComponentTest, TheWorkspaceLimitKeepsEveryLegWithinItsStroke)
{
	const struct
	{
		const char* Name;
		bool bLimit;
	} Cases[] = {{"limited", true}, {"not limited", false}};
	constexpr double Margin = 5.0;
	for (const auto& Case : Cases)
	{
		Level.emplace();
		const FVehicle Vehicle = AddVehicle();
		Vehicle.Platform->RigGeometry.Stroke = 60.0;
		Vehicle.Platform->bLimitToWorkspace = Case.bLimit;
		Vehicle.Platform->WorkspaceMarginMm = Margin;
		Vehicle.Platform->CueingPreset = FName(TEXT("Aggressive"));
		Started = FTestClock::Now;
		Level->BeginPlay();
		double Tightest = Vehicle.Platform->RigGeometry.Stroke;
		for (int Index = 0; Index < 240; ++Index)
		{
			Frame(1.0 / 60.0, Vehicle);
			Tightest = std::min(Tightest, Vehicle.Platform->GetTightestLegMargin());
		}
		if (Case.bLimit)
		{
			EXPECT_GE(Tightest, Margin - 0.5) << Case.Name;
		}
		else
		{
			EXPECT_LT(Tightest, 0.0) << Case.Name << ": beyond the stroke";
		}
		Level->EndPlay(EEndPlayReason::EndPlayInEditor);
		Frames(3.0, 1.0 / 60.0);
		Sent();
	}
}

// A level transition into another level with the rig's component: the new component shares the
// sender the old one opened, which stays open, and carries on from where the platform is, never
// faster than the guard across the change.
TEST_F(PlatformComponentTest, ANewLevelsComponentCarriesOnFromWhereThePlatformIs)
{
	const FVehicle Old = AddVehicle();
	const FCounts PerSecond = FieldsPerSecond(*Old.Platform);
	Level->BeginPlay();
	Frames(3.0, 1.0 / 60.0, Old);
	std::vector<FReceivedPose> Poses = Sent();
	ASSERT_GT(Largest(Poses), 50) << "deflected when the level changes";
	Level.emplace();
	EXPECT_TRUE(UUDPSender::IsSenderOpen()) << "the platform is not home yet";
	const FVehicle New = AddVehicle();
	Level->BeginPlay();
	Frames(3.0, 1.0 / 60.0, New);
	const std::vector<FReceivedPose> After = Sent();
	Poses.insert(Poses.end(), After.begin(), After.end());
	ExpectWithinSpeed(Poses, PerSecond, "across the transition");
	EXPECT_TRUE(UUDPSender::IsSenderOpen()) << "the new component uses it";
	EXPECT_TRUE(New.Platform->IsEngaged());
	Level->EndPlay(EEndPlayReason::EndPlayInEditor);
	Frames(4.0, 1.0 / 60.0);
	ExpectBroughtHome(Sent(), PerSecond, "at the end");
	EXPECT_FALSE(UUDPSender::IsSenderOpen());
}

// A sender a graph started is the graph's: a component shares it, and it stays open after the
// component's play, with the platform home.
TEST_F(PlatformComponentTest, ASenderAGraphStartedStaysOpen)
{
	StartTowardsReceiver();
	const FVehicle Vehicle = AddVehicle();
	const FCounts PerSecond = FieldsPerSecond(*Vehicle.Platform);
	Level->BeginPlay();
	Frames(3.0, 1.0 / 60.0, Vehicle);
	ASSERT_GT(Largest(Sent()), 50);
	Level->EndPlay(EEndPlayReason::EndPlayInEditor);
	Frames(4.0, 1.0 / 60.0);
	ExpectBroughtHome(Sent(), PerSecond, "the graph's sender");
	EXPECT_TRUE(UUDPSender::IsSenderOpen());
}
