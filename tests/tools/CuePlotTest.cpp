// The dry run's picture, read back from its SVG: where the guard held the cue's ask back.
#include "CuePlot.h"

#include <gtest/gtest.h>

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

// Ticks of 1/16 s over 2 s, each a slice of its own, so that ticks [A, B) span A/32 to B/32 of
// a panel's width. Held back is sent other than asked by more than a thousandth of the limit,
// 0.1 mm of move.X's 100, on either side of neutral:
//   ticks  8-16, -150 asked, -100 sent:   held, 8/32 to 16/32 = 0.25 to 0.5
//   ticks 20-24, +150 asked, +100 sent:   held, 20/32 to 24/32 = 0.625 to 0.75
//   ticks 24-28, -60 asked, -59.95 sent:  0.05 mm, within a thousandth
//   tick  28,    -60 asked, -59.8 sent:   0.2 mm, held, 28/32 to 29/32 = 0.875 to 0.90625
TEST(CuePlot, TheHeldShadeCoversEveryAskHeldBackOnEitherSideOfNeutral)
{
	constexpr double Tick = 1.0 / 16.0;
	FCuePlot Plot(2.0, Tick, FGameLimits{{100, 80, 50}, {10, 12, 20}}, "held back");
	const struct
	{
		int First;
		int End;
		double Asked;
		double Sent;
	} Runs[] = {
		{0, 8, 40.0, 40.0},
		{8, 16, -150.0, -100.0},
		{16, 20, 0.0, 0.0},
		{20, 24, 150.0, 100.0},
		{24, 28, -60.0, -59.95},
		{28, 29, -60.0, -59.8},
		{29, 33, 0.0, 0.0},
	};
	for (const auto& Run : Runs)
	{
		for (int Step = Run.First; Step < Run.End; ++Step)
		{
			Plot.Add(static_cast<double>(Step) * Tick, FMotionSample{}, MovedAlongX(Run.Asked), MovedAlongX(Run.Sent));
		}
	}
	const std::string Svg = Plot.Svg();
	const std::vector<FSpan> Expected{{0.25, 0.5}, {0.625, 0.75}, {0.875, 0.90625}};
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
}
