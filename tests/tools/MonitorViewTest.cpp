// The monitor's own output from a fixed session and a fixed clock: the live view, the JSON
// lines and the CSV record.
#include "CsvRecord.h"
#include "DatagramLines.h"
#include "GoldenFile.h"
#include "MonitorView.h"
#include "TerminalView.h"
#include "TextPatterns.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Velomar;

namespace
{
	using FClock = FReceiverStats::FClock;

	// Every axis has a different full scale, so a value scaled by another axis's limit comes out
	// wrong in the checks.
	const FGameLimits Limits{{100, 80, 50}, {10, 12, 20}};
	// Arrival times and the views' "now" are offsets from this point, so no test reads the real
	// clock.
	const FClock::time_point Epoch = FClock::time_point() + std::chrono::hours(1);

	// Text must outlive the datagram, as the receiver's buffer does.
	FReceivedDatagram Datagram(std::string_view Text, double Seconds)
	{
		// The payload is a span over the text's own bytes, with no copy; the string literals in
		// Session live for the whole program, so its datagrams stay valid after it returns. The
		// explicit cast is needed because fractional seconds don't convert implicitly to the
		// clock's whole ticks.
		return FReceivedDatagram{std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()), "127.0.0.1:40000",
			Epoch + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Seconds))};
	}

	// 60 motion commands at 60 Hz, the brake on and off, and one malformed datagram.
	std::vector<FReceivedDatagram> Session()
	{
		std::vector<FReceivedDatagram> Datagrams;
		Datagrams.reserve(63);
		for (int Frame = 0; Frame < 60; ++Frame)
		{
			// Odd frames carry the x00128 command, which the JSON test picks as index 1. Dividing
			// by 60.0 keeps the fraction; an integer division would put all 60 frames at time 0.
			Datagrams.push_back(Datagram(Frame % 2 ? "x00128y-0256z01024u-0460v00307w00000" : "x-1024y01024z-0512u01024v-1024w00512", Frame / 60.0));
		}
		// These three land at indices 60, 61 and 62. The JSON and CSV tests address datagrams by
		// index, so a new one inserted earlier shifts what they check.
		Datagrams.push_back(Datagram("stop", 1.0));
		Datagrams.push_back(Datagram("hello", 1.01));
		Datagrams.push_back(Datagram("x00128y-0256z01024u-0460v00307w00000", 1.02));
		return Datagrams;
	}

	FMonitorState StateAfter(const std::vector<FReceivedDatagram>& Datagrams)
	{
		FMonitorState State;
		State.Listening = "127.0.0.1:11000";
		for (const FReceivedDatagram& Received : Datagrams)
		{
			State.Add(DecodeDatagram(Received.Payload), Received);
		}
		return State;
	}

	std::string Joined(const std::vector<std::string>& Lines)
	{
		std::string Text;
		for (const std::string& Line : Lines)
		{
			Text += Line + "\n";
		}
		return Text;
	}

	// Only color sequences match: ESC, a bracket, digits or semicolons, then m. Any other escape
	// stays in the text and fails the comparison with the plain line.
	std::string WithoutColors(const std::string& Text)
	{
		return TestSupport::ReplaceAll(Text, "\x1b\\[[0-9;]*m", "");
	}
}

TEST(MonitorView, LiveViewMatchesTheGoldenFilesAtEightyAndFiftyColumns)
{
	const FMonitorState State = StateAfter(Session());
	// 10 ms after the last datagram at 1.02 s, so anything the view derives from elapsed time is
	// the same on every run.
	const FClock::time_point Now = Epoch + std::chrono::milliseconds(1030);
	TestSupport::ExpectMatchesGolden("monitor-view-80.txt", Joined(TerminalViewLines(State, Limits, Now, {80, false})));
	TestSupport::ExpectMatchesGolden("monitor-view-50.txt", Joined(TerminalViewLines(State, std::nullopt, Now, {50, false})));
}

TEST(MonitorView, FitsEveryWidthAndColorsOnlyWhenAsked)
{
	const FMonitorState State = StateAfter(Session());
	const FClock::time_point Now = Epoch + std::chrono::milliseconds(1030);
	for (const bool bLimits : {false, true})
	{
		for (std::size_t Width = 30; Width <= 120; ++Width)
		{
			const std::optional<FGameLimits> Shown = bLimits ? std::optional(Limits) : std::nullopt;
			const std::vector<std::string> Plain = TerminalViewLines(State, Shown, Now, {Width, false});
			const std::vector<std::string> Colored = TerminalViewLines(State, Shown, Now, {Width, true});
			// This must stop the test on a mismatch, since the loop below indexes Colored by
			// Plain's line count.
			ASSERT_EQ(Plain.size(), Colored.size());
			for (std::size_t Line = 0; Line < Plain.size(); ++Line)
			{
				const std::string Context = "width " + std::to_string(Width) + ", line " + std::to_string(Line) + ": " + Plain[Line];
				// The bound is the clamped width: a request under NarrowestView may still get
				// lines that wide, and one over WidestView gets no wider lines. size() counts
				// bytes, so a multi-byte character counts more than once.
				EXPECT_LE(Plain[Line].size(), std::clamp(Width, NarrowestView, WidestView)) << Context;
				EXPECT_EQ(Plain[Line].find('\x1b'), std::string::npos) << Context;
				EXPECT_EQ(WithoutColors(Colored[Line]), Plain[Line]) << Context;
			}
		}
	}
}

TEST(MonitorView, ShowsNoBarsBeforeAnyMotionArrives)
{
	FMonitorState State;
	State.Listening = "0.0.0.0:11000";
	// Color is on here, and color sequences contain a bracket too, so the search below rules out
	// both bars and colored text in the empty view.
	const std::string View = Joined(TerminalViewLines(State, Limits, Epoch, {80, true}));
	EXPECT_EQ(View.find('['), std::string::npos) << View;
	EXPECT_NE(View.find("no motion command yet"), std::string::npos) << View;
	EXPECT_NE(View.find("(none yet)"), std::string::npos) << View;
}

TEST(MonitorView, FramesRedrawInPlaceAndTheScreenComesBack)
{
	const std::string Frame = TerminalFrame({"one", "two"});
	EXPECT_EQ(Frame, "\x1b[Hone\x1b[K\ntwo\x1b[K\n\x1b[J") << "home, each line erased to its end, the rest below erased: never a full clear";
	EXPECT_EQ(Frame.find("\x1b[2J"), std::string::npos);
	// Entering switches to the alternate screen and then hides the cursor; leaving undoes the two
	// in reverse order.
	EXPECT_EQ(EnterTerminalView(), "\x1b[?1049h\x1b[?25l");
	EXPECT_EQ(LeaveTerminalView(), "\x1b[?25h\x1b[?1049l");
}

TEST(MonitorView, JsonLinesCarryTheDecodedValues)
{
	const std::vector<FReceivedDatagram> Datagrams = Session();
	const auto JsonOf = [](const FReceivedDatagram& Datagram, double Seconds, const std::optional<FGameLimits>& Shown) {
		FOutput Line;
		AppendJsonLine(Line, DecodeDatagram(Datagram.Payload), Datagram, Seconds, Shown);
		EXPECT_EQ(Line.size() > 0 ? Line.data()[Line.size() - 1] : '\0', '\n') << "one line per datagram";
		// parse throws on anything but a single JSON value, so a second object on the line would
		// fail the test as well.
		return nlohmann::json::parse(fmt::to_string(Line));
	};
	const nlohmann::json Motion = JsonOf(Datagrams[1], 0.25, Limits);
	EXPECT_EQ(Motion["kind"], "motion");
	EXPECT_EQ(Motion["time"], 0.25);
	EXPECT_EQ(Motion["from"], "127.0.0.1:40000");
	EXPECT_EQ(Motion["bytes"], 36);
	// Zero padding and sign are gone: y-0256 becomes -256. With 1024 as full scale, x gives 128 /
	// 1024 * 80 = 10 mm.
	EXPECT_EQ(Motion["axes"], (nlohmann::json{{"x", 128}, {"y", -256}, {"z", 1024}, {"u", -460}, {"v", 307}, {"w", 0}}));
	// x carries move.Y (80 mm full scale), y move.X (100 mm); u rotate.Y (12 deg), v rotate.X (10 deg).
	EXPECT_EQ(Motion["move_mm"], (nlohmann::json{-25.0, 10.0, 50.0}));
	const nlohmann::json& Rotate = Motion["rotate_deg"];
	EXPECT_NEAR(Rotate[0].get<double>(), 307 * 10.0 / 1024, 1e-12);
	EXPECT_NEAR(Rotate[1].get<double>(), -460 * 12.0 / 1024, 1e-12);
	EXPECT_EQ(Rotate[2], 0.0);

	const nlohmann::json Brake = JsonOf(Datagrams[60], 1.0, std::nullopt);
	EXPECT_EQ(Brake["kind"], "stop");
	EXPECT_FALSE(Brake.contains("axes"));

	// Limits are passed here, yet move_mm must be absent because a malformed datagram has no axis
	// values to scale.
	const nlohmann::json Malformed = JsonOf(Datagrams[61], 1.01, Limits);
	EXPECT_EQ(Malformed["kind"], "malformed");
	EXPECT_EQ(Malformed["hex"], "68 65 6C 6C 6F");
	EXPECT_EQ(Malformed["reason"], "5 bytes: a motion command has 36, a brake command is \"stop\" or \"run\"");
	EXPECT_FALSE(Malformed.contains("move_mm"));
}

TEST(MonitorView, CsvRecordMatchesTheGoldenFile)
{
	FOutput Csv;
	fmt::format_to(std::back_inserter(Csv), "{}\n", CsvHeader());
	const std::vector<FReceivedDatagram> Datagrams = Session();
	// Starting at 58 keeps the record short but varied: one motion command of each pattern, then
	// the stop, the malformed datagram and the last motion, five rows under the header.
	for (std::size_t Index = 58; Index < Datagrams.size(); ++Index)
	{
		AppendCsvRow(Csv, DecodeDatagram(Datagrams[Index].Payload), Datagrams[Index], std::chrono::duration<double>(Datagrams[Index].At - Epoch).count());
	}
	TestSupport::ExpectMatchesGolden("monitor-record.csv", fmt::to_string(Csv));
}
