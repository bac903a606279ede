// The module's platform over random games, driven as the engine drives one: frames of a world
// tick (a guard node, then SetSendData) and the core ticker, real time apart from the game's
// delta (dilated, fixed, NaN), hitches, pauses, a second guard, parks and engages. Checked on
// the datagrams a loopback receiver gets, against the real time at which each was sent.
#include "AxisCommand.h"
#include "Containers/Ticker.h"
#include "GameAxes.h"
#include "PlatformState.h"
#include "SenderFixture.h"
#include "TestClock.h"
#include "VelomarMotion.h"
#include "VelomarSixAxisModule.h"
#include "WireDecoder.h"

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
	using TestSupport::FTestClock;
	using FCounts = std::array<int, 6>;
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

	enum class EGameEvent
	{
		Frame,
		Idle,
		Engage,
		Park,
		EmergencyPark,
		NewSecondGuard,
	};

	struct FGameEvent
	{
		EGameEvent Kind = EGameEvent::Frame;
		double RealSeconds = 0.0;
		double GameDelta = 0.0;
		bool bSecondGuard = false;
		std::array<double, 6> Asked{};
	};

	std::ostream& operator<<(std::ostream& Out, const FGameEvent& Event)
	{
		constexpr const char* Names[] = {"Frame", "Idle", "Engage", "Park", "EmergencyPark", "NewSecondGuard"};
		Out << Names[static_cast<int>(Event.Kind)] << (Event.bSecondGuard ? " B" : " A");
		if (Event.Kind == EGameEvent::Frame || Event.Kind == EGameEvent::Idle)
		{
			Out << " real " << Event.RealSeconds << " s, game " << Event.GameDelta << " s";
		}
		return Out;
	}

	// Mostly frames of 4 to 50 ms; now and then a hitch or a pause of up to 5 s.
	rc::Gen<double> AnyRealSeconds()
	{
		return rc::gen::weightedOneOf<double>({
			{30, rc::gen::map(rc::gen::inRange(4000, 50001), [](const int Micro) { return Micro * 1e-6; })},
			{1, rc::gen::map(rc::gen::inRange(100, 5001), [](const int Milli) { return Milli * 1e-3; })},
		});
	}

	rc::Gen<FGameEvent> AnyGameEvent()
	{
		return rc::gen::exec(
			[]
			{
				FGameEvent Event;
				Event.Kind = *rc::gen::weightedElement<EGameEvent>({{60, EGameEvent::Frame}, {3, EGameEvent::Idle}, {2, EGameEvent::Engage},
					{1, EGameEvent::Park}, {1, EGameEvent::EmergencyPark}, {1, EGameEvent::NewSecondGuard}});
				Event.RealSeconds = *AnyRealSeconds();
				// The game's delta: real, dilated either way, fixed, or no number.
				const double Dilation = *rc::gen::weightedElement<double>({{10, 1.0}, {2, 4.0}, {2, 0.25}, {1, 0.0}, {1, NaN}});
				Event.GameDelta = *rc::gen::weightedElement<int>({{6, 0}, {1, 1}}) == 1 ? 1.0 / 30.0 : Event.RealSeconds * Dilation;
				Event.bSecondGuard = *rc::gen::weightedElement<int>({{5, 0}, {1, 1}}) == 1;
				for (int Axis = 0; Axis < 6; ++Axis)
				{
					Event.Asked[Axis] = (Axis < 3 ? 100.0 : 15.0) * *rc::gen::inRange(-1200, 1201) / 1000.0;
				}
				return Event;
			});
	}

	// A datagram and the real time it was sent.
	struct FSent
	{
		FCounts Counts{};
		double At = 0.0;
	};

	class PlatformProperty : public TestSupport::FSenderTest
	{
	protected:
		void SetUp() override
		{
			// On from the last case's time: the platform's clock never runs backwards.
			FTestClock::Now += 1000.0;
			FTestClock::Freeze();
			VelomarSixAxis::GetPlatform().SetClock(&FTestClock::Read);
			StartTowardsReceiver();
			UAxisCommand::SetPositionLimit(FVector(100.0, 80.0, 50.0));
			UAxisCommand::SetRotationLimit(FVector(10.0, 12.0, 20.0));
			Module.StartupModule();
		}
		void TearDown() override
		{
			Module.ShutdownModule();
			VelomarSixAxis::GetPlatform().SetClock(nullptr);
			FSenderTest::TearDown();
		}

		void Apply(const FGameEvent& Event)
		{
			FVelomarMotionGuard& Guard = Event.bSecondGuard ? Second : First;
			switch (Event.Kind)
			{
			case EGameEvent::Frame:
				Frame(Guard, Event);
				break;
			case EGameEvent::Idle:
				FTestClock::Now += Event.RealSeconds;
				FTSTicker::GetCoreTicker().Tick(static_cast<float>(Event.RealSeconds));
				break;
			case EGameEvent::Engage:
				UVelomarMotion::EngageGuard(Guard);
				bEngagedSinceParked = true;
				break;
			case EGameEvent::Park:
				UVelomarMotion::ParkGuard(Guard);
				Parked();
				break;
			case EGameEvent::EmergencyPark:
				UVelomarMotion::EmergencyParkGuard(Guard);
				Parked();
				break;
			case EGameEvent::NewSecondGuard:
				Second = FVelomarMotionGuard();
				break;
			}
			Receive();
		}

		void Frame(FVelomarMotionGuard& Guard, const FGameEvent& Event)
		{
			FTestClock::Now += Event.RealSeconds;
			FVector Move;
			FVector Rotate;
			UVelomarMotion::GuardMotion(Guard, FVector(Event.Asked[0], Event.Asked[1], Event.Asked[2]),
				FVector(Event.Asked[3], Event.Asked[4], Event.Asked[5]), static_cast<float>(Event.GameDelta), Move, Rotate);
			UAxisCommand::SetSendData(Move, Rotate);
			FTSTicker::GetCoreTicker().Tick(static_cast<float>(Event.RealSeconds));
		}

		// From a park on, until the next EngageGuard, each field only goes home, but for what
		// braking from full speed at full acceleration takes: v^2 / 2a in counts, and rounding.
		void Parked()
		{
			if (bEngagedSinceParked || !bParked)
			{
				ParkedAt = Last.Counts;
			}
			bParked = true;
			bEngagedSinceParked = false;
		}

		// Every datagram sent at the test clock's time, up to a marker, each checked.
		void Receive()
		{
			RC_ASSERT(UUDPSender::ZarnUDPSender_SendStr(TEXT("marker")));
			RC_ASSERT(Receiver.ReceiveUntil(TestSupport::BytesOf("marker"),
				[this](const TestSupport::FBytes& Bytes) { Check(FSent{Velomar::DecodeDatagram(Bytes).Axes, FTestClock::Read()}); }));
		}

		void Check(const FSent& Now)
		{
			const double Since = Now.At - Last.At;
			// A gap is a standstill: the first pose after it is where the platform stood.
			if (bAny && Since > FVelomarMotionGuard::MaxStepSeconds)
			{
				RC_ASSERT(Now.Counts == Last.Counts);
			}
			for (std::size_t Field = 0; Field < 6; ++Field)
			{
				const std::size_t Axis = Velomar::InputOfWireField(Field);
				const double Counted = std::min(Since, FVelomarMotionGuard::MaxStepSeconds);
				// Speed per real second, in 1024ths of the limit, and two counts of rounding.
				const double Most = Speed[Axis] / Limits[Axis] * 1024.0 * Counted + 2.0;
				RC_ASSERT(std::abs(Now.Counts[Field] - Last.Counts[Field]) <= Most);
				if (bParked && !bEngagedSinceParked)
				{
					const double Braking = Speed[Axis] * Speed[Axis] / (2.0 * Acceleration[Axis]) / Limits[Axis] * 1024.0 + 2.0;
					RC_ASSERT(std::abs(Now.Counts[Field]) <= std::abs(ParkedAt[Field]) + Braking);
				}
			}
			Last = Now;
			bAny = true;
		}

		FVelomarSixAxisModule Module;
		FVelomarMotionGuard First;
		FVelomarMotionGuard Second;
		FSent Last;
		FCounts ParkedAt{};
		bool bAny = false;
		bool bParked = true;
		bool bEngagedSinceParked = false;
		// The guard's defaults, and the limits above, in the game's axis order.
		const std::array<double, 6> Speed{100.0, 100.0, 100.0, 20.0, 20.0, 20.0};
		const std::array<double, 6> Acceleration{1000.0, 1000.0, 1000.0, 200.0, 200.0, 200.0};
		const std::array<double, 6> Limits{100.0, 80.0, 50.0, 10.0, 12.0, 20.0};
	};
}

// Nothing moves faster than the guard's limits in real time, whatever the game's delta; a gap
// is a standstill; nothing leaves neutral after a park without an EngageGuard; and a park asked
// at the end brings the platform home.
RC_GTEST_FIXTURE_PROP(PlatformProperty, EveryGameMovesThePlatformWithinTheGuardsLimitsInRealTime, ())
{
	const std::vector<FGameEvent> Events = *rc::gen::container<std::vector<FGameEvent>>(AnyGameEvent());
	for (const FGameEvent& Event : Events)
	{
		Apply(Event);
	}
	UVelomarMotion::ParkGuard(First);
	Parked();
	FGameEvent Frame;
	Frame.RealSeconds = 1.0 / 60.0;
	Frame.GameDelta = Frame.RealSeconds;
	for (int Step = 0; Step < 1200 && !UVelomarMotion::IsGuardParked(First); ++Step)
	{
		Apply(Frame);
	}
	RC_ASSERT(UVelomarMotion::IsGuardParked(First));
	RC_ASSERT(!bAny || Last.Counts == FCounts{});
}
