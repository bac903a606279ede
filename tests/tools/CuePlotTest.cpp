// The dry run's picture, read back from its SVG: where the guard held the cue's ask back, and where the recording ends.
#include "CuePlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace Velomar;

namespace
{
	// A span across a panel, as fractions of its width from its left edge.
	struct FSpan
	{
		double From;
		double To;
	};

	double NumberAfter(const std::string& Svg, const std::string& Attribute, std::size_t From)
	{
		const std::string Opening = Attribute + "=\"";
		return std::stod(Svg.substr(Svg.find(Opening, From) + Opening.size()));
	}

	// The held shades of the panel named Channel, placed against the panel's own frame.
	std::vector<FSpan> HeldSpans(const std::string& Svg, const std::string& Channel)
	{
		const std::size_t Panel = Svg.find("<g class=\"panel\" data-channel=\"" + Channel + "\"");
		if (Panel == std::string::npos)
		{
			ADD_FAILURE() << "no panel " << Channel;
			return {};
		}
		const std::size_t End = Svg.find("</g>", Panel);
		const std::size_t Frame = Svg.find("<rect x=\"", Panel);
		const double Left = NumberAfter(Svg, "x", Frame);
		const double Width = NumberAfter(Svg, "width", Frame);
		std::vector<FSpan> Spans;
		const std::string Shade = "<rect class=\"held\"";
		for (std::size_t At = Svg.find(Shade, Panel); At < End; At = Svg.find(Shade, At + 1))
		{
			const double X = NumberAfter(Svg, "x", At);
			Spans.push_back({(X - Left) / Width, (X + NumberAfter(Svg, "width", At) - Left) / Width});
		}
		return Spans;
	}

	FPose MovedAlongX(double Millimetres)
	{
		FPose Pose;
		Pose.Move.X = Millimetres;
		return Pose;
	}
}

// Ticks of 1/100 s from 0 to 2 s, each a slice of its own, so that a time T stands at T / 2 of a
// panel's width. Held back is sent other than asked by more than a hundredth of the limit, 1 mm
// of move.X's 100, on either side of neutral, for 50 ms or more:
//   ticks  40-80,  -150 asked, -100 sent, 0.4 s:   held, 0.40 to 0.80 s = 0.2 to 0.4
//   ticks 100-110, +150 asked, +100 sent, 0.1 s:   held, 1.00 to 1.10 s = 0.5 to 0.55
//   ticks 120-124, -60 asked, -50 sent, 0.04 s:    too short
//   ticks 130-140, -60 asked, -59.5 sent:          0.5 mm, within a hundredth
//   ticks 140-146, -60 asked, -58.5 sent, 0.06 s:  held, 1.40 to 1.46 s = 0.7 to 0.73
//   ticks 190-200, +30 asked, +20 sent, to the end: held, 1.90 to 2 s = 0.95 to 1
// The recording lasts 1.5 s: its panels end there, at 0.75 of the width, the park after it
// drawn on the rig's alone.
TEST(CuePlot, TheHeldShadeCoversAskHeldBackBeyondAHundredthFor50msAndTheRecordingEndsAtItsLastRow)
{
	constexpr double Tick = 0.01;
	FCuePlot Plot(1.5, Tick, FGameLimits{{100, 80, 50}, {10, 12, 20}}, "held back");
	const struct
	{
		int First;
		int End;
		double Asked;
		double Sent;
	} Runs[] = {
		{0, 40, 40.0, 40.0},
		{40, 80, -150.0, -100.0},
		{80, 100, 0.0, 0.0},
		{100, 110, 150.0, 100.0},
		{110, 120, 0.0, 0.0},
		{120, 124, -60.0, -50.0},
		{124, 130, 0.0, 0.0},
		{130, 140, -60.0, -59.5},
		{140, 146, -60.0, -58.5},
		{146, 190, 0.0, 0.0},
		{190, 201, 30.0, 20.0},
	};
	FMotionSample Input;
	Input.Move.X = 1.0;
	for (const auto& Run : Runs)
	{
		for (int Step = Run.First; Step < Run.End; ++Step)
		{
			Plot.Add(static_cast<double>(Step) * Tick, Input, MovedAlongX(Run.Asked), MovedAlongX(Run.Sent));
		}
	}
	const std::string Svg = Plot.Svg();
	const std::vector<FSpan> Expected{{0.2, 0.4}, {0.5, 0.55}, {0.7, 0.73}, {0.95, 1.0}};
	const std::vector<FSpan> Drawn = HeldSpans(Svg, "move.X");
	std::string Listed;
	for (const FSpan& Span : Drawn)
	{
		Listed += " " + std::to_string(Span.From) + "-" + std::to_string(Span.To);
	}
	ASSERT_EQ(Drawn.size(), Expected.size()) << "shades drawn:" << Listed;
	for (std::size_t Span = 0; Span < Expected.size(); ++Span)
	{
		EXPECT_NEAR(Drawn[Span].From, Expected[Span].From, 1e-4) << "shade " << Span + 1;
		EXPECT_NEAR(Drawn[Span].To, Expected[Span].To, 1e-4) << "shade " << Span + 1;
	}
	EXPECT_TRUE(HeldSpans(Svg, "move.Y").empty()) << "nothing held back sideways";

	// The recording's panel: its frame 0.75 of the rig's, its series no further.
	const std::size_t Panel = Svg.find("<g class=\"panel\" data-channel=\"force forward\"");
	const std::size_t RigPanel = Svg.find("<g class=\"panel\" data-channel=\"move.X\"");
	ASSERT_NE(Panel, std::string::npos);
	ASSERT_NE(RigPanel, std::string::npos);
	const double RigWidth = NumberAfter(Svg, "width", Svg.find("<rect x=\"", RigPanel));
	const std::size_t Frame = Svg.find("<rect x=\"", Panel);
	const double Left = NumberAfter(Svg, "x", Frame);
	EXPECT_NEAR(NumberAfter(Svg, "width", Frame) / RigWidth, 0.75, 1e-3);
	const std::size_t Points = Svg.find("points=\"", Svg.find("class=\"input\"", Panel)) + 8;
	double Farthest = 0.0;
	std::istringstream Listing(Svg.substr(Points, Svg.find('"', Points) - Points));
	for (std::string Point; Listing >> Point;)
	{
		Farthest = std::max(Farthest, std::stod(Point.substr(0, Point.find(','))));
	}
	EXPECT_LE(Farthest - Left, 0.75 * RigWidth + 1.5) << "the recording drawn to its last row, and no further";
	EXPECT_GE(Farthest - Left, 0.75 * RigWidth - 1.5) << "the recording drawn to its last row";
}
