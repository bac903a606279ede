// What a frame of the browser view tells, from datagrams on a fixed clock: each frame's own
// envelope, when its datagrams arrived, and the arrival numbers, with nothing where nothing
// is known yet.
#include "FrameEnvelope.h"
#include "WebFrame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

using namespace Velomar;
using namespace std::chrono_literals;

namespace
{
	using FClock = FFrameEnvelope::FClock;

	const FGameLimits Limits{{100, 80, 50}, {10, 12, 20}};
	const FWebRig Rig{FVelomarRigGeometry(), "", Limits};
	const FClock::time_point Start{std::chrono::seconds(100)};

	FDecodedDatagram Motion(int X, int Z)
	{
		FDecodedDatagram Decoded;
		Decoded.Kind = EDatagramKind::Motion;
		Decoded.Axes = {X, 0, Z, 0, 0, 0};
		return Decoded;
	}

	FDecodedDatagram Stop()
	{
		FDecodedDatagram Decoded;
		Decoded.Kind = EDatagramKind::Stop;
		return Decoded;
	}

	// The monitor's state and the frame's envelope after Datagrams, arrived At.
	struct FSession
	{
		FMonitorState State;
		FFrameEnvelope Envelope;

		void Add(const FDecodedDatagram& Decoded, FClock::time_point At)
		{
			State.Stats.Add(Decoded.Kind, At);
			Envelope.Add(Decoded, At, true);
		}

		nlohmann::json Frame(FClock::time_point Now) const
		{
			return nlohmann::json::parse(FrameMessage(Rig, FVelomarRigModel(Rig.Geometry), State, Envelope, Now));
		}
	};

	double Milliseconds(FClock::time_point At)
	{
		return std::chrono::duration<double, std::milli>(At.time_since_epoch()).count();
	}
}

// Each frame's lowest and highest are its own datagrams', whatever the frame before held and
// on whichever side of zero they all lie.
TEST(WebFrame, EachFrameSpansItsOwnDatagramsOnly)
{
	const struct
	{
		const char* Why;
		std::vector<std::array<int, 2>> Datagrams; // x, z
		std::array<int, 2> Lowest;
		std::array<int, 2> Highest;
	} Frames[] = {
		{"all above zero", {{10, 300}, {30, 700}, {20, 500}}, {10, 300}, {30, 700}},
		{"all below zero, after a frame above it", {{-5, -900}, {-40, -200}}, {-40, -900}, {-5, -200}},
		{"one datagram, within the frame before's span", {{-20, -400}}, {-20, -400}, {-20, -400}},
		{"higher than any before", {{1024, 1024}, {900, 1000}}, {900, 1000}, {1024, 1024}},
	};
	FSession Session;
	FClock::time_point At = Start;
	for (const auto& Frame : Frames)
	{
		for (const auto& [X, Z] : Frame.Datagrams)
		{
			At += 2ms;
			Session.Add(Motion(X, Z), At);
		}
		const nlohmann::json Span = Session.Frame(At)["since_frame"];
		EXPECT_EQ(Span["axes_min"]["x"], Frame.Lowest[0]) << Frame.Why;
		EXPECT_EQ(Span["axes_min"]["z"], Frame.Lowest[1]) << Frame.Why;
		EXPECT_EQ(Span["axes_max"]["x"], Frame.Highest[0]) << Frame.Why;
		EXPECT_EQ(Span["axes_max"]["z"], Frame.Highest[1]) << Frame.Why;
		// move.Z rides on z, 50 mm at full scale; move.Y on x, 80 mm.
		EXPECT_DOUBLE_EQ(Span["game_min"][2].get<double>(), Frame.Lowest[1] * 50.0 / 1024) << Frame.Why;
		EXPECT_DOUBLE_EQ(Span["game_max"][2].get<double>(), Frame.Highest[1] * 50.0 / 1024) << Frame.Why;
		EXPECT_DOUBLE_EQ(Span["game_min"][1].get<double>(), Frame.Lowest[0] * 80.0 / 1024) << Frame.Why;
		EXPECT_DOUBLE_EQ(Span["game_max"][1].get<double>(), Frame.Highest[0] * 80.0 / 1024) << Frame.Why;
		Session.Envelope.NextFrame();
	}
}

// The page places each sample by when its datagrams arrived: the frame says when the latest
// motion command in it came and when the frame was made, on one clock, however late either
// reaches a browser.
TEST(WebFrame, AFrameSaysWhenItsLatestMotionArrivedAndWhenItWasMade)
{
	FSession Session;
	Session.Add(Motion(0, 100), Start + 3ms);
	Session.Add(Motion(0, 200), Start + 7ms);
	Session.Add(Stop(), Start + 9ms);
	const nlohmann::json First = Session.Frame(Start + 20ms);
	EXPECT_DOUBLE_EQ(First["since_frame"]["motion_at_ms"].get<double>(), Milliseconds(Start + 7ms)) << "the stop after it is no motion";
	EXPECT_DOUBLE_EQ(First["clock_ms"].get<double>(), Milliseconds(Start + 20ms));

	Session.Envelope.NextFrame();
	Session.Add(Stop(), Start + 30ms);
	EXPECT_TRUE(Session.Frame(Start + 40ms)["since_frame"]["motion_at_ms"].is_null()) << "no motion, no sample";

	Session.Envelope.NextFrame();
	Session.Add(Motion(0, 300), Start + 1234ms);
	const nlohmann::json Late = Session.Frame(Start + 5000ms);
	EXPECT_DOUBLE_EQ(Late["since_frame"]["motion_at_ms"].get<double>() - First["since_frame"]["motion_at_ms"].get<double>(), 1227.0);
}

// Before there is something to measure, a frame says nothing rather than zero; the rate names
// the window it counts over, and a burst after a silence is as many datagrams as it holds.
TEST(WebFrame, ArrivalNumbersAreNothingUntilThereIsSomethingToMeasure)
{
	FSession Session;
	const nlohmann::json Empty = Session.Frame(Start);
	for (const char* Name : {"rate_hz", "jitter_ms", "longest_gap_ms", "since_last_ms"})
	{
		EXPECT_TRUE(Empty[Name].is_null()) << Name << " before any datagram: " << Empty.dump();
	}
	EXPECT_TRUE(Empty["since_frame"]["longest_gap_ms"].is_null());
	EXPECT_EQ(Empty["rate_window_s"], 1);

	Session.Add(Motion(0, 0), Start);
	const nlohmann::json One = Session.Frame(Start + 1ms);
	EXPECT_TRUE(One["rate_hz"].is_null() && One["longest_gap_ms"].is_null() && One["since_frame"]["longest_gap_ms"].is_null())
		<< "one datagram has no rate and no gap: " << One.dump();
	Session.Add(Motion(0, 0), Start + 1ms);
	const nlohmann::json Two = Session.Frame(Start + 2ms);
	EXPECT_TRUE(Two["jitter_ms"].is_null() && !Two["longest_gap_ms"].is_null()) << "one gap has no spread: " << Two.dump();

	Session.Envelope.NextFrame();
	for (const auto After : {21'000'000us, 21'000'250us, 21'000'500us})
	{
		Session.Add(Motion(0, 0), Start + After);
	}
	const nlohmann::json Burst = Session.Frame(Start + 21'020ms);
	EXPECT_DOUBLE_EQ(Burst["rate_hz"].get<double>(), 3.0) << "three datagrams in the last second";
	EXPECT_DOUBLE_EQ(Burst["longest_gap_ms"].get<double>(), 20'999.0);
	EXPECT_DOUBLE_EQ(Burst["since_frame"]["longest_gap_ms"].get<double>(), 20'999.0) << "the silence ended in this frame";
	EXPECT_FALSE(Burst["jitter_ms"].is_null());
	EXPECT_DOUBLE_EQ(Burst["since_last_ms"].get<double>(), 19.5);
}
