// The platform comes home when the game stops stepping its guard: from the core ticker the
// engine's loop ticks whatever world is loaded, and before the module or the sender goes.
#include "AxisCommand.h"
#include "Containers/Ticker.h"
#include "GameAxes.h"
#include "ScopedLimits.h"
#include "SenderFixture.h"
#include "VelomarMotion.h"
#include "VelomarSixAxisModule.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
	constexpr double Tick = 1.0 / 60.0;

	class ParkWatchTest : public TestSupport::FSenderTest
	{
	protected:
		void SetUp() override
		{
			StartTowardsReceiver();
			Module.StartupModule();
			Guard.Parameters.EngageSeconds = 0.5;
			Guard.Parameters.ParkSeconds = 1.0;
			UVelomarMotion::EngageGuard(Guard);
		}
		void TearDown() override
		{
			Module.ShutdownModule();
			FSenderTest::TearDown();
		}

		// One game tick: the guard stepped through its node and its pose sent.
		std::array<int, 6> GameTick()
		{
			FVector Move;
			FVector Rotate;
			UVelomarMotion::GuardMotion(Guard, FVector(40.0, -30.0, 20.0), FVector(4.0, -5.0, 10.0), static_cast<float>(Tick), Move, Rotate);
			UAxisCommand::SetSendData(Move, Rotate);
			return Next();
		}

		std::array<int, 6> Next()
		{
			const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive();
			EXPECT_TRUE(Bytes) << "a datagram";
			return Bytes ? Velomar::DecodeDatagram(*Bytes).Axes : std::array<int, 6>{};
		}

		// Every pose sent until now, up to a marker sent after them through the sender (opened
		// again if need be): the end of a stream known without waiting for silence.
		std::vector<std::array<int, 6>> PosesSentSoFar()
		{
			std::vector<std::array<int, 6>> Poses;
			EXPECT_TRUE(UUDPSender::ZarnUDPSender_SendStr(TEXT("marker")));
			for (std::optional<TestSupport::FBytes> Bytes = Receiver.Receive(); Bytes != TestSupport::BytesOf("marker");
				 Bytes = Receiver.Receive())
			{
				if (!Bytes)
				{
					ADD_FAILURE() << "the marker arrives";
					break;
				}
				Poses.push_back(Velomar::DecodeDatagram(*Bytes).Axes);
			}
			return Poses;
		}

		// The watch's datagrams, from Last until neutral, each a step the guard's speed
		// allows: 100 mm/s over 100, 80 or 50 mm, 20 deg/s over 10, 12 or 20 deg, per tick.
		void ExpectEasedHome(std::array<int, 6> Last, const int MostDatagrams)
		{
			const std::array<double, 6> Limits{100.0, 80.0, 50.0, 10.0, 12.0, 20.0};
			const std::array<double, 6> Speeds{100.0, 100.0, 100.0, 20.0, 20.0, 20.0};
			int Count = 0;
			while (Last != std::array<int, 6>{} && Count < MostDatagrams)
			{
				const std::array<int, 6> Now = Next();
				for (std::size_t Field = 0; Field < 6; ++Field)
				{
					const std::size_t Axis = Velomar::InputOfWireField(Field);
					EXPECT_LE(std::abs(Now[Field] - Last[Field]), Speeds[Axis] * Tick / Limits[Axis] * 1024.0 + 1.0)
						<< "datagram " << Count << ", field " << Velomar::AxisLetters[Field];
				}
				Last = Now;
				++Count;
			}
			EXPECT_EQ(Last, (std::array<int, 6>{})) << "at neutral after " << Count << " datagrams";
		}

		const TestSupport::FScopedLimits Limits{FVector(100.0, 80.0, 50.0), FVector(10.0, 12.0, 20.0)};
		FVelomarSixAxisModule Module;
		FVelomarMotionGuard Guard;
	};
}

TEST_F(ParkWatchTest, AGuardNoLongerSteppedIsParkedFromTheCoreTicker)
{
	std::array<int, 6> Last{};
	for (int Step = 0; Step < 120; ++Step)
	{
		Last = GameTick();
	}
	ASSERT_NE(Last, (std::array<int, 6>{})) << "deflected";
	// The actor is gone; the engine's loop still ticks. Half a second of silence first.
	const int Quiet = static_cast<int>(0.5 / Tick) - 1;
	for (int Step = 0; Step < Quiet; ++Step)
	{
		FTSTicker::GetCoreTicker().Tick(static_cast<float>(Tick));
	}
	EXPECT_FALSE(Receiver.Receive(std::chrono::milliseconds(50))) << "nothing sent while the game may yet step again";
	for (int Step = 0; Step < 600; ++Step)
	{
		FTSTicker::GetCoreTicker().Tick(static_cast<float>(Tick));
		if (UVelomarMotion::IsGuardParked(Guard))
		{
			break;
		}
	}
	ExpectEasedHome(Last, 600);
}

TEST_F(ParkWatchTest, AGameSteppingAgainCarriesOnFromWhereTheWatchLeftThePlatform)
{
	std::array<int, 6> Last{};
	for (int Step = 0; Step < 120; ++Step)
	{
		Last = GameTick();
	}
	for (int Step = 0; Step < 60; ++Step)
	{
		FTSTicker::GetCoreTicker().Tick(static_cast<float>(Tick));
	}
	const std::vector<std::array<int, 6>> Parking = PosesSentSoFar();
	ASSERT_FALSE(Parking.empty()) << "the watch took over";
	Last = Parking.back();
	const std::array<int, 6> Resumed = GameTick();
	for (std::size_t Field = 0; Field < 6; ++Field)
	{
		EXPECT_LE(std::abs(Resumed[Field] - Last[Field]), 25) << "no jump back to the game's old pose, field " << Velomar::AxisLetters[Field];
	}
	EXPECT_FALSE(UVelomarMotion::IsGuardEngaged(Guard)) << "engaging again from where the platform is";
	for (int Step = 0; Step < 120; ++Step)
	{
		GameTick();
	}
	EXPECT_TRUE(UVelomarMotion::IsGuardEngaged(Guard));
}

// Quitting, or a game that closes the sender while its guard is engaged: the platform is
// parked first, paced in real time, and only then does the socket close.
TEST_F(ParkWatchTest, ShuttingDownOrClosingTheSenderParksFirst)
{
	for (const bool bShutdown : {true, false})
	{
		UVelomarMotion::EngageGuard(Guard);
		std::array<int, 6> Last{};
		for (int Step = 0; Step < 120; ++Step)
		{
			Last = GameTick();
		}
		ASSERT_NE(Last, (std::array<int, 6>{}));
		bShutdown ? Module.ShutdownModule() : UUDPSender::CloseUDPSender();
		if (bShutdown)
		{
			Module.StartupModule();
		}
		else
		{
			StartTowardsReceiver();
		}
		const std::vector<std::array<int, 6>> Parking = PosesSentSoFar();
		EXPECT_GT(Parking.size(), 10u) << (bShutdown ? "shutdown" : "close") << ": eased, not one step";
		ASSERT_FALSE(Parking.empty()) << (bShutdown ? "shutdown" : "close");
		EXPECT_EQ(Parking.back(), (std::array<int, 6>{})) << (bShutdown ? "shutdown" : "close");
	}
}
