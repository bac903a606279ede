/*
 * Gathers a run's inputs and poses into slices of time and draws them as twelve SVG panels in two
 * columns, the recording on the left and the rig on the right. Add is called once per pose and
 * folds the values into the slice for their time, while the spans held back are tracked pose by
 * pose. Svg then draws from those slices, so it belongs after the last Add and after SetFigures.
 * PanelSvg settles each panel's scale first, and the shades, bands and ticks all place themselves
 * by it.
 */
#include "CuePlot.h"

#include "Cue.h"
#include "EngineVectors.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Velomar
{
	namespace
	{
		// About two slices to a pixel of a panel's width.
		constexpr double SlicesAcross = 1040.0;
		constexpr double PanelWidth = 520.0;
		constexpr double PanelHeight = 72.0;
		// Leaves 36 below each panel of 72 for its ticks, the time labels and the next panel's
		// name.
		constexpr double RowHeight = 108.0;
		constexpr double Top = 64.0;
		// The first column ends at 64 + 520 = 584, which leaves 80 before the second for its scale
		// labels.
		constexpr std::array<double, 2> ColumnLeft{64.0, 664.0};
		constexpr double PictureWidth = 1240.0;

		std::array<double, 6> Channels(const FPose& Pose)
		{
			return Components(FromEngine(Pose.Move), FromEngine(Pose.Rotate));
		}

		// A round step for about five ticks across Span.
		double TickStep(double Span)
		{
			// A span of 60 gives a rough step of 12 and a power of 10; 10 is too small, so the
			// step is 20. A rough step of 6 is beyond 5 and falls through to 10. Span must be
			// above zero for the logarithm to be finite.
			const double Rough = Span / 5.0;
			const double Power = std::pow(10.0, std::floor(std::log10(Rough)));
			for (const double Multiple : {1.0, 2.0, 5.0})
			{
				if (Multiple * Power >= Rough)
				{
					return Multiple * Power;
				}
			}
			return 10.0 * Power;
		}

	}

	// Works in a single pass, so the ampersands it adds are not escaped again. Other bytes pass
	// unchanged, which keeps UTF-8 such as the ² in the units whole.
	std::string XmlText(std::string_view Text)
	{
		std::string Escaped;
		for (const char Character : Text)
		{
			switch (Character)
			{
			case '&': Escaped += "&amp;"; break;
			case '<': Escaped += "&lt;"; break;
			case '>': Escaped += "&gt;"; break;
			case '"': Escaped += "&quot;"; break;
			default: Escaped += Character;
			}
		}
		return Escaped;
	}

	std::string HtmlPage(std::string_view Title, std::string_view Svg)
	{
		// The title is escaped here, but the SVG goes in as markup and must already be escaped
		// inside.
		return fmt::format("<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>{}</title>\n</head>\n<body style=\"margin:0\">\n{}</body>\n</html>\n",
			XmlText(Title), Svg);
	}

	std::optional<EPlotFormat> PlotFormatFor(const std::string& Path)
	{
		const auto EndsWith = [&](std::string_view Suffix) {
			// Compares backwards from the end, lowering only the path's letters, so the suffixes
			// must be given in lower case. The size test keeps the comparison inside the path, and
			// turns down a bare ".svg" with no name before it.
			return Path.size() > Suffix.size() && std::equal(Suffix.rbegin(), Suffix.rend(), Path.rbegin(), [](char A, char B) {
				return A == std::tolower(static_cast<unsigned char>(B));
			});
		};
		if (EndsWith(".svg"))
		{
			return EPlotFormat::Svg;
		}
		if (EndsWith(".html") || EndsWith(".htm"))
		{
			return EPlotFormat::Html;
		}
		return std::nullopt;
	}

	// A slice is never shorter than a tick. A recording of 520 s gets slices of 0.5 s, each
	// holding 50 poses at 100 Hz, while one of 5 s at 100 Hz would get 0.0048 s and is given 0.01
	// s instead.
	FCuePlot::FCuePlot(double ExpectedSeconds, double InTickSeconds, const FGameLimits& InLimits, std::string InTitle)
		: SliceSeconds(std::max(InTickSeconds, ExpectedSeconds / SlicesAcross))
		, TickSeconds(InTickSeconds)
		, RecordingSeconds(ExpectedSeconds)
		, Limits(Components(InLimits.Position, InLimits.Rotation))
		, Title(std::move(InTitle))
	{
	}

	void FCuePlot::SetFigures(std::vector<std::string> Lines)
	{
		Figures = std::move(Lines);
	}

	void FCuePlot::Add(double Seconds, const FMotionSample& Input, const FPose& Asked, const FPose& Sent)
	{
		const auto Index = static_cast<std::size_t>(std::max(0.0, std::floor(Seconds / SliceSeconds)));
		if (Index >= Slices.size())
		{
			// Slices passed over by a jump in time stay unused and are not drawn.
			Slices.resize(Index + 1);
		}
		FSlice& Slice = Slices[Index];
		const std::array<double, 6> In = Components(Input.Move, Input.Rotate);
		const std::array<double, 6> Ask = Channels(Asked);
		const std::array<double, 6> Out = Channels(Sent);
		// The recording's series end at its last row; the park after it is the rig's alone.
		const bool bInput = Seconds <= RecordingSeconds;
		for (std::size_t Channel = 0; Channel < 6; ++Channel)
		{
			// The order fixes the layout of Low and High: 0 to 5 hold the input, 6 to 11 the asked
			// pose, 12 to 17 the sent one. PanelSvg and Band rely on it.
			const std::array<double, 3> Values{In[Channel], Ask[Channel], Out[Channel]};
			for (std::size_t Kind = bInput ? 0 : 1; Kind < Values.size(); ++Kind)
			{
				const std::size_t At = Kind * 6 + Channel;
				// The first value replaces the initial zeros, which would otherwise pull every
				// range to 0. The input has a flag of its own because it stops at the recording's
				// end while the poses go on.
				const bool bFirst = Kind == 0 ? !Slice.bInput : !Slice.bUsed;
				Slice.Low[At] = bFirst ? Values[Kind] : std::min(Slice.Low[At], Values[Kind]);
				Slice.High[At] = bFirst ? Values[Kind] : std::max(Slice.High[At], Values[Kind]);
			}
			Held[Channel].Add(Seconds, DiffersBeyondHeldBack(Ask[Channel], Out[Channel], Limits[Channel]));
		}
		// Set after the loop, so that all six channels see the same answer to whether this is the
		// slice's first value.
		Slice.bUsed = true;
		Slice.bInput = Slice.bInput || bInput;
		EndSeconds = std::max(EndSeconds, Seconds);
	}

	// One panel's frame and scale; its series are drawn on the same scale.
	struct FCuePlot::FPanel
	{
		double Left;
		double Top;
		double Low;
		double High;
		double EndSeconds;
		// Where the panel's frame and ticks end: the recording's last row, or the end.
		double FrameEnd;

		// With no time elapsed, everything falls on the left edge instead of dividing by zero.
		double X(double Seconds) const { return Left + (EndSeconds > 0.0 ? Seconds / EndSeconds : 0.0) * PanelWidth; }
		// SVG counts downwards, so High lands on Top and Low on Bottom. High must exceed Low,
		// which the padding in PanelSvg ensures.
		double Y(double Value) const { return Top + PanelHeight - (Value - Low) / (High - Low) * PanelHeight; }
		double Bottom() const { return Top + PanelHeight; }
	};

	std::string FCuePlot::Svg() const
	{
		constexpr double FigureLine = 16.0;
		const double FiguresTop = Top + 6 * RowHeight + 8.0;
		// The figure lines lengthen the picture: the panels end at 720, and five lines make it 720
		// + 80 + 8 = 808.
		const double Height = FiguresTop + FigureLine * static_cast<double>(Figures.size()) + (Figures.empty() ? 0.0 : 8.0);
		std::string Out = fmt::format(
			"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\" font-size=\"11\">\n"
			"<title>{2}</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
			"<text x=\"{3}\" y=\"20\" font-size=\"14\">{2}</text>\n"
			"<text x=\"{3}\" y=\"40\" fill=\"#555\">the recording</text>\n"
			"<text x=\"{4}\" y=\"40\" fill=\"#555\">to the rig: <tspan fill=\"#1f77b4\">sent by the guard</tspan>, <tspan fill=\"#999\">asked by the cue</tspan>, "
			"<tspan fill=\"#d62728\">limits</tspan>, <tspan fill=\"#e8a0a0\">held back (over {5:g} % of the limit, {6:g} ms or more)</tspan></text>\n",
			PictureWidth, Height, XmlText(Title), ColumnLeft[0], ColumnLeft[1], HeldBackFraction * 100.0, HeldBackSeconds * 1000.0);
		for (const bool bRig : {false, true})
		{
			for (std::size_t Channel = 0; Channel < 6; ++Channel)
			{
				Out += PanelSvg(bRig, Channel);
			}
		}
		for (std::size_t Line = 0; Line < Figures.size(); ++Line)
		{
			Out += fmt::format("<text class=\"figure\" x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#333\">{}</text>\n", ColumnLeft[0],
				FiguresTop + FigureLine * static_cast<double>(Line + 1), XmlText(Figures[Line]));
		}
		return Out + "</svg>\n";
	}

	std::string FCuePlot::PanelSvg(bool bRig, std::size_t Channel) const
	{
		const std::string_view Name = bRig ? GameInputs[Channel].Name : RecordingInputs[Channel].Name;
		const std::string_view Unit = bRig ? GameInputs[Channel].Unit : RecordingInputs[Channel].Unit;
		// The rig's channels on a scale a little beyond their limits, the recording's on its own
		// range with zero in it.
		double Low = 0.0;
		// Both ends start at zero, so zero is always in range and its line falls inside the frame.
		double High = 0.0;
		for (const FSlice& Slice : Slices)
		{
			const bool bDrawn = bRig ? Slice.bUsed : Slice.bInput;
			// A rig panel spans the asked and the sent series. The recording has just one, named
			// twice so that both arms have the same type.
			for (const std::size_t At : bRig ? std::array<std::size_t, 2>{6 + Channel, 12 + Channel} : std::array<std::size_t, 2>{Channel, Channel})
			{
				Low = bDrawn ? std::min(Low, Slice.Low[At]) : Low;
				High = bDrawn ? std::max(High, Slice.High[At]) : High;
			}
		}
		if (bRig)
		{
			Low = std::min(Low, -Limits[Channel]);
			High = std::max(High, Limits[Channel]);
		}
		// With limits of ±100 and no pose beyond them, the pad is 16 and the scale runs from -116
		// to 116. A channel that is flat at zero gets ±1, so that the scale has a height to divide
		// by.
		const double Pad = High > Low ? (High - Low) * 0.08 : 1.0;
		const FPanel Panel{ColumnLeft[bRig ? 1 : 0], Top + static_cast<double>(Channel) * RowHeight, Low - Pad, High + Pad, EndSeconds,
			bRig ? EndSeconds : std::min(RecordingSeconds, EndSeconds)};
		const double Width = Panel.X(Panel.FrameEnd) - Panel.Left;
		std::string Out = fmt::format("<g class=\"panel\" data-channel=\"{}\" data-unit=\"{}\" data-low=\"{}\" data-high=\"{}\" data-top=\"{}\" data-bottom=\"{}\">\n",
			XmlText(Name), XmlText(Unit), Panel.Low, Panel.High, Panel.Top, Panel.Bottom());
		Out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\">{} ({})</text>\n", Panel.Left, Panel.Top - 4.0, XmlText(Name), XmlText(Unit));
		if (bRig)
		{
			// SVG paints in order, so the shades go first and the frame, limits and series stay
			// visible over them.
			Out += HeldShades(Panel, Channel);
		}
		Out += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" stroke=\"#bbb\"/>\n", Panel.Left, Panel.Top, Width,
			PanelHeight);
		Out += fmt::format("<line x1=\"{0:.1f}\" x2=\"{1:.1f}\" y1=\"{2:.2f}\" y2=\"{2:.2f}\" stroke=\"#ddd\"/>\n", Panel.Left, Panel.Left + Width, Panel.Y(0.0));
		Out += fmt::format("<text x=\"{:.1f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#777\">0</text>\n", Panel.Left - 4.0, Panel.Y(0.0) + 4.0);
		if (bRig)
		{
			for (const double Limit : {Limits[Channel], -Limits[Channel]})
			{
				Out += fmt::format(
					"<line class=\"limit\" data-value=\"{3}\" x1=\"{0:.1f}\" x2=\"{1:.1f}\" y1=\"{2:.2f}\" y2=\"{2:.2f}\" stroke=\"#d62728\" stroke-dasharray=\"4 3\"/>\n",
					Panel.Left, Panel.Left + PanelWidth, Panel.Y(Limit), Limit);
				Out += fmt::format("<text x=\"{:.1f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#d62728\">{}{:g}</text>\n", Panel.Left - 4.0, Panel.Y(Limit) + 4.0,
					Limit > 0 ? "+" : "", Limit);
			}
			// Drawn before the sent band, so where the guard changed nothing the sent colour
			// covers this one.
			Out += Band(Panel, 6 + Channel, "asked", "#999", 1.0);
			Out += Band(Panel, 12 + Channel, "sent", "#1f77b4", 1.4);
		}
		else
		{
			// These are the ends before padding, so the labels give the recording's real extremes.
			// Zero already has its label.
			for (const double End : {High, Low})
			{
				if (End != 0.0)
				{
					Out += fmt::format("<text x=\"{:.1f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#777\">{:.3g}</text>\n", Panel.Left - 4.0, Panel.Y(End) + 4.0, End);
				}
			}
			Out += Band(Panel, Channel, "input", "#2ca02c", 1.4);
		}
		return Out + TimeTicks(Panel, Channel == 5) + "</g>\n";
	}

	// Where the guard held back: a shade over each span of it.
	std::string FCuePlot::HeldShades(const FPanel& Panel, std::size_t Channel) const
	{
		std::string Out;
		for (const FTimeSpan& Span : Held[Channel].Spans(EndSeconds + TickSeconds))
		{
			const double From = Panel.X(Span.From);
			// The spans are asked for up to a tick past the last pose, so they are cut back here
			// to stay inside the panel.
			const double To = Panel.X(std::min(Span.To, EndSeconds));
			Out += fmt::format("<rect class=\"held\" x=\"{:.2f}\" y=\"{:.1f}\" width=\"{:.2f}\" height=\"{:.1f}\" fill=\"#f4cccc\"/>\n", From, Panel.Top,
				std::max(To - From, 0.5), PanelHeight);
		}
		return Out;
	}

	// A series as a band from its highest back along its lowest: a line where they meet.
	std::string FCuePlot::Band(const FPanel& Panel, std::size_t At, std::string_view Class, std::string_view Colour, double Width) const
	{
		std::string Points;
		const auto Point = [&](std::size_t Index, double Value) {
			// Each point sits in the middle of its slice: with slices of 0.5 s, index 3 is drawn
			// at 1.75 s.
			Points += fmt::format("{:.2f},{:.2f} ", Panel.X((static_cast<double>(Index) + 0.5) * SliceSeconds), Panel.Y(Value));
		};
		const auto Drawn = [At](const FSlice& Slice) { return At < 6 ? Slice.bInput : Slice.bUsed; };
		for (std::size_t Index = 0; Index < Slices.size(); ++Index)
		{
			if (Drawn(Slices[Index]))
			{
				Point(Index, Slices[Index].High[At]);
			}
		}
		// Tests before decrementing, so the unsigned index reaches 0 and stops there without
		// wrapping round.
		for (std::size_t Index = Slices.size(); Index-- > 0;)
		{
			if (Drawn(Slices[Index]))
			{
				Point(Index, Slices[Index].Low[At]);
			}
		}
		return fmt::format("<polygon class=\"{}\" points=\"{}\" fill=\"{}\" stroke=\"{}\" stroke-width=\"{}\" stroke-linejoin=\"round\"/>\n", Class, Points, Colour,
			Colour, Width);
	}

	// Ticks at round seconds below a panel, labelled under the last row.
	std::string FCuePlot::TimeTicks(const FPanel& Panel, bool bLabelled)
	{
		std::string Out;
		// The step comes from the whole run, not the frame, so both columns are ticked alike. The
		// lower bound keeps an empty plot from passing zero to TickStep.
		const double Step = TickStep(std::max(Panel.EndSeconds, 1e-3));
		// The small allowance saves a last tick that rounding pushes past the end: 3 * 0.1 comes
		// out just above 0.3.
		for (int Tick = 0; static_cast<double>(Tick) * Step <= Panel.FrameEnd + Step * 1e-9; ++Tick)
		{
			const double Seconds = static_cast<double>(Tick) * Step;
			const double X = Panel.X(Seconds);
			Out += fmt::format("<line x1=\"{0:.2f}\" x2=\"{0:.2f}\" y1=\"{1:.1f}\" y2=\"{2:.1f}\" stroke=\"#999\"/>\n", X, Panel.Bottom(), Panel.Bottom() + 4.0);
			if (bLabelled)
			{
				Out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\" fill=\"#555\">{:g} s</text>\n", X, Panel.Bottom() + 16.0, Seconds);
			}
		}
		return Out;
	}

	std::string FCuePlot::Html() const
	{
		return HtmlPage(Title, Svg());
	}
}
