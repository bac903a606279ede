/*
 * Draws frequency responses as one SVG picture: a grid with a cell per test, gain panel above
 * phase panel, and below it a strip of values at 1 rad/s. BodeSvg works out the height from the
 * number of tests and traces, then calls Cell for each test and Strip once. Cell gathers the
 * test's rows, derives a scale for each panel and passes it to the helpers that write the SVG
 * text. Later text paints over earlier text, so the order of appending matters. A trace's index in
 * Traces picks its colour throughout.
 */
#include "BodePlot.h"

#include "CuePlot.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Velomar
{
	namespace
	{
		constexpr std::array<const char*, 4> Colours{"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd"};
		// The margin and five cells fill it exactly, 70 + 5 * 234 = 1240, so it has to change
		// along with Columns or CellWidth.
		constexpr double PictureWidth = 1240.0;
		constexpr std::size_t Columns = 5;
		constexpr double CellLeft = 70.0;
		constexpr double CellWidth = 234.0;
		constexpr double PanelWidth = 180.0;
		constexpr double GainHeight = 110.0;
		constexpr double PhaseHeight = 80.0;
		constexpr double Gap = 26.0;
		constexpr double Top = 70.0;
		// 110 + 80 + 2 * 26 + 16 = 258: both panels, a gap under each for labels, and the heading.
		constexpr double RowHeight = GainHeight + PhaseHeight + 2.0 * Gap + 16.0;
		// Gains below this many decades under the test's largest are drawn on the panel's floor.
		constexpr double Decades = 5.0;
		// The strip's frequency.
		constexpr double StripFrequency = 1.0;

		// A test's place in the grid of cells, and in the strip, in OmctTests' order.
		double GridColumn(std::size_t Index)
		{
			// With five columns, index 7 lands in column 2 and, by GridRow, row 1.
			const std::size_t Column = Index % Columns;
			return static_cast<double>(Column);
		}

		double GridRow(std::size_t Index)
		{
			const std::size_t Row = Index / Columns;
			return static_cast<double>(Row);
		}

		// The ends of the frequency axis. Both must be above zero and they must differ, since X
		// divides by the distance between their logarithms.
		const double LowFrequency = std::log10(OmctFrequencies.front());
		const double HighFrequency = std::log10(OmctFrequencies.back());

		// Maps a frequency and a value to picture coordinates within one panel. High must exceed
		// Low, as Y divides by their difference; for gain, Low, High and the value are powers of
		// ten, not gains.
		struct FScale
		{
			double Left;
			double Top;
			double Height;
			double Low;
			double High;

			double X(double Frequency) const { return Left + (std::log10(Frequency) - LowFrequency) / (HighFrequency - LowFrequency) * PanelWidth; }
			// SVG's y grows downwards, hence the subtraction. With Top 86, Height 110 and a range
			// of -2 to 0, the value -1 gives 196 - 55 = 141. Values outside the range land on the
			// panel's edge.
			double Y(double Value) const { return Top + Height - (std::clamp(Value, Low, High) - Low) / (High - Low) * Height; }
			double Bottom() const { return Top + Height; }
		};

		// Each trace's rows of Test.
		std::vector<std::vector<const FOmctRow*>> RowsOf(const std::vector<FBodeTrace>& Traces, const FOmctTest& Test)
		{
			std::vector<std::vector<const FOmctRow*>> Result;
			for (const FBodeTrace& Trace : Traces)
			{
				// Added even when no row matches, so that an index into the result is also the
				// index into Traces. The row pointers are good while Traces lives unchanged.
				std::vector<const FOmctRow*>& Rows = Result.emplace_back();
				for (const FOmctRow& Row : Trace.Rows)
				{
					if (Row.Test->Name == Test.Name)
					{
						Rows.push_back(&Row);
					}
				}
			}
			return Result;
		}

		std::string Frame(const FScale& Scale, const std::string& Kind, const FOmctTest& Test, bool bLog)
		{
			// The group is left open for the panel's contents; Cell closes it. The data attributes
			// carry the scale unrounded, the drawn rectangle to one decimal.
			return fmt::format("<g class=\"bode-panel\" data-test=\"{}\" data-kind=\"{}\" data-log=\"{}\" data-low=\"{}\" data-high=\"{}\" data-top=\"{}\" "
							   "data-bottom=\"{}\" data-left=\"{}\" data-right=\"{}\" data-from=\"{}\" data-to=\"{}\">\n"
							   "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"none\" stroke=\"#bbb\"/>\n",
				Test.Name, Kind, bLog ? 1 : 0, Scale.Low, Scale.High, Scale.Top, Scale.Bottom(), Scale.Left, Scale.Left + PanelWidth,
				OmctFrequencies.front(), OmctFrequencies.back(), Scale.Left, Scale.Top, PanelWidth, Scale.Height);
		}

		std::string Line(const FScale& Scale, double Value, const char* Class, const std::string& Label)
		{
			const double Y = Scale.Y(Value);
			return fmt::format("<line class=\"{}\" x1=\"{:.1f}\" x2=\"{:.1f}\" y1=\"{:.2f}\" y2=\"{:.2f}\" stroke=\"#888\" stroke-dasharray=\"3 3\"/>\n"
							   "<text x=\"{:.1f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#777\">{}</text>\n",
				Class, Scale.Left, Scale.Left + PanelWidth, Y, Y, Scale.Left - 3.0, Y + 4.0, Label);
		}

		// A trace as a line through its points, each a marker: hollow where the guard held back.
		// Each later trace's markers smaller, so that one over another shows both.
		std::string TraceSvg(const FScale& Scale, const std::vector<const FOmctRow*>& Rows, const std::string& Name, std::size_t Index, bool bGain)
		{
			const char* const Colour = Colours[Index % Colours.size()];
			// Gives 4.4, 2.0, then 1.6 from the third trace on, where the formula would go below
			// zero.
			const double Radius = std::max(4.4 - 2.4 * static_cast<double>(Index), 1.6);
			std::string Points;
			std::string Markers;
			for (const FOmctRow* Row : Rows)
			{
				// A gain of zero has no finite logarithm; the smallest normal double stands in for
				// it, and Y then clamps it to the floor.
				const double Value = bGain ? std::log10(std::max(Row->Gain, std::numeric_limits<double>::min())) : Row->PhaseDegrees;
				const double X = Scale.X(Row->Frequency);
				const double Y = Scale.Y(Value);
				Points += fmt::format("{:.2f},{:.2f} ", X, Y);
				// A gain under the floor gets the extra class "below", while its title still tells
				// the true value.
				Markers += fmt::format("<circle class=\"point{}\" data-config=\"{}\" data-frequency=\"{:g}\" cx=\"{:.2f}\" cy=\"{:.2f}\" r=\"{}\" fill=\"{}\" "
									   "stroke=\"{}\"><title>{:g} rad/s: {}</title></circle>\n",
					Value < Scale.Low ? " below" : "", XmlText(Name), Row->Frequency, X, Y, Radius, Row->bGuardLimited ? "white" : Colour, Colour, Row->Frequency,
					bGain ? fmt::format("gain {:.4g}", Row->Gain) : fmt::format("phase {:.1f} deg", Row->PhaseDegrees));
			}
			// The line comes first so that the markers lie on top of it. It joins the rows in the
			// order given, without sorting.
			return fmt::format("<polyline points=\"{}\" fill=\"none\" stroke=\"{}\" stroke-width=\"1.2\"/>\n", Points, Colour) + Markers;
		}

		std::string FrequencyTicks(const FScale& Scale, bool bLabelled)
		{
			std::string Out;
			// X does not clamp, so these frequencies have to lie within the range of
			// OmctFrequencies.
			for (const double Frequency : {0.1, 1.0, 10.0})
			{
				const double X = Scale.X(Frequency);
				Out += fmt::format("<line x1=\"{0:.2f}\" x2=\"{0:.2f}\" y1=\"{1:.1f}\" y2=\"{2:.1f}\" stroke=\"#eee\"/>\n", X, Scale.Top, Scale.Bottom());
				if (bLabelled)
				{
					Out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\" fill=\"#555\">{:g}</text>\n", X, Scale.Bottom() + 12.0, Frequency);
				}
			}
			return Out;
		}

		std::string Cell(const std::vector<FBodeTrace>& Traces, const FOmctTest& Test, std::size_t Index)
		{
			const double Left = CellLeft + GridColumn(Index) * CellWidth;
			const double CellTop = Top + GridRow(Index) * RowHeight;
			const std::vector<std::vector<const FOmctRow*>> Rows = RowsOf(Traces, Test);
			double Highest = 0.0;
			// Starting both at 0 keeps phase 0 inside the panel even when the phases lie all on
			// one side of it.
			double LeastPhase = 0.0;
			double MostPhase = 0.0;
			for (const auto& Trace : Rows)
			{
				for (const FOmctRow* Row : Trace)
				{
					Highest = std::max(Highest, Row->Gain);
					LeastPhase = std::min(LeastPhase, Row->PhaseDegrees);
					MostPhase = std::max(MostPhase, Row->PhaseDegrees);
				}
			}
			double Lowest = Highest;
			for (const auto& Trace : Rows)
			{
				for (const FOmctRow* Row : Trace)
				{
					// Zero gains are passed over, as they would drag the bottom of the scale down
					// without limit.
					Lowest = Row->Gain > 0.0 ? std::min(Lowest, Row->Gain) : Lowest;
				}
			}
			// Whole decades with gain 1 in them, whole quarter turns with phase 0.
			const double GainHigh = std::max(0.0, std::ceil(std::log10(std::max(Highest, 1e-300))));
			// Gains from 0.003 to 2.5 give -3 to 1, that is 0.001 to 10. The last term keeps at
			// least one decade, so the scale cannot collapse.
			const double GainLow = std::min({0.0, std::floor(std::log10(std::max(Lowest, 1e-300))), GainHigh - 1.0});
			// Decades caps the depth: a least gain of 1e-7 under a top of 1 gives -4 instead of
			// -7. With no rows the panel runs from -5 to 0.
			const FScale Gain{Left, CellTop + 16.0, GainHeight, std::max(GainLow, GainHigh - Decades), GainHigh};
			// Phases from -130 to 0 give a panel from -180 to 90; the top is at least 90, so the
			// height is not zero either.
			const FScale Phase{Left, Gain.Bottom() + Gap, PhaseHeight, std::floor(LeastPhase / 90.0) * 90.0, std::max(std::ceil(MostPhase / 90.0) * 90.0, 90.0)};
			// Chosen by order: inputs from 3 up are in degrees, outputs from Surge on are
			// accelerations. Reordering EOmctOutput would change the units shown.
			const std::string Unit = Test.Input >= 3 ? (Test.Output >= EOmctOutput::Surge ? "(m/s²)/deg" : "deg/deg")
													 : (Test.Output >= EOmctOutput::Surge ? "(m/s²)/(m/s²)" : "deg/(m/s²)");
			std::string Out = fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" font-weight=\"bold\">{}</text>\n<text x=\"{:.1f}\" y=\"{:.1f}\" "
										  "text-anchor=\"end\" fill=\"#777\" font-size=\"9\">{}</text>\n",
				Left, CellTop + 10.0, Test.Name, Left + PanelWidth, CellTop + 10.0, XmlText(Unit));
			Out += Frame(Gain, "gain", Test, true);
			Out += FrequencyTicks(Gain, false);
			// Both ends are whole numbers by construction, so the casts lose nothing; -2 is
			// labelled 0.01.
			for (int Decade = static_cast<int>(Gain.Low); Decade <= static_cast<int>(Gain.High); ++Decade)
			{
				Out += fmt::format("<text x=\"{:.1f}\" y=\"{:.2f}\" text-anchor=\"end\" fill=\"#777\" font-size=\"9\">{:g}</text>\n", Left - 3.0,
					Gain.Y(Decade) + 3.0, std::pow(10.0, Decade));
			}
			// The value 0 is the logarithm of gain 1.
			Out += Line(Gain, 0.0, "unity", "");
			for (std::size_t Trace = 0; Trace < Rows.size(); ++Trace)
			{
				Out += TraceSvg(Gain, Rows[Trace], Traces[Trace].Name, Trace, true);
			}
			Out += "</g>\n";
			Out += Frame(Phase, "phase", Test, false);
			Out += FrequencyTicks(Phase, true);
			// With Low at 0 that end falls on the zero line, and its label is left to the line
			// drawn after the traces' scale ends below.
			for (const double End : {Phase.High, Phase.Low})
			{
				// An end's label only where it clears the zero line's.
				Out += Line(Phase, End, "phase-end", std::fabs(Phase.Y(End) - Phase.Y(0.0)) > 10.0 ? fmt::format("{:g}", End) : "");
			}
			Out += Line(Phase, 0.0, "zero", "0");
			for (std::size_t Trace = 0; Trace < Rows.size(); ++Trace)
			{
				Out += TraceSvg(Phase, Rows[Trace], Traces[Trace].Name, Trace, false);
			}
			Out += "</g>\n";
			return Out;
		}

		// Every test's gain and phase at 1 rad/s, a line per trace.
		std::string Strip(const std::vector<FBodeTrace>& Traces, double StripTop)
		{
			std::string Out = fmt::format("<g class=\"strip\">\n<text x=\"{:.1f}\" y=\"{:.1f}\" font-weight=\"bold\">at {:g} rad/s: gain, phase (deg)</text>\n",
				CellLeft, StripTop, StripFrequency);
			for (std::size_t Index = 0; Index < OmctTests.size(); ++Index)
			{
				// A band of the strip is a heading and a line per trace, 18 high each: with two
				// traces the second band starts 54 lower.
				Out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#555\">{}</text>\n", CellLeft + 110.0 + GridColumn(Index) * CellWidth,
					StripTop + 18.0 + GridRow(Index) * (18.0 * static_cast<double>(Traces.size() + 1)), OmctTests[Index].Name);
			}
			for (std::size_t Trace = 0; Trace < Traces.size(); ++Trace)
			{
				for (const FOmctRow& Row : Traces[Trace].Rows)
				{
					// Compared exactly, so a row shows up here only if its frequency is 1.0
					// itself, not a computed value close to it.
					if (Row.Frequency != StripFrequency)
					{
						continue;
					}
					// The index comes from the pointer's distance, so Test has to point into
					// OmctTests itself, not at a copy.
					const auto Index = static_cast<std::size_t>(Row.Test - OmctTests.data());
					// The heading's baseline is at 18, so the first trace's is at 36.
					const double Y = StripTop + 18.0 * static_cast<double>(Trace + 2) + GridRow(Index) * (18.0 * static_cast<double>(Traces.size() + 1));
					Out += fmt::format("<text class=\"strip-cell\" data-test=\"{}\" data-config=\"{}\" x=\"{:.1f}\" y=\"{:.1f}\" fill=\"{}\">{:.3g} ∠ {:+.0f}{}</text>\n",
						Row.Test->Name, XmlText(Traces[Trace].Name), CellLeft + 110.0 + GridColumn(Index) * CellWidth, Y,
						Colours[Trace % Colours.size()], Row.Gain, Row.PhaseDegrees, Row.bGuardLimited ? " (held)" : "");
				}
			}
			for (std::size_t Trace = 0; Trace < Traces.size(); ++Trace)
			{
				// Names are repeated for two bands, matching the two that BodeSvg leaves room for;
				// more than ten tests would need a third in both places.
				for (std::size_t Band = 0; Band < 2; ++Band)
				{
					Out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"{}\">{}</text>\n", CellLeft, StripTop + 18.0 * static_cast<double>(Trace + 2)
						+ static_cast<double>(Band) * (18.0 * static_cast<double>(Traces.size() + 1)), Colours[Trace % Colours.size()], XmlText(Traces[Trace].Name));
				}
			}
			return Out + "</g>\n";
		}
	}

	std::string BodeSvg(const std::vector<FBodeTrace>& Traces, const std::string& Title)
	{
		// Ten tests give row 1 for the last index, so 2 rows. OmctTests must not be empty, or the
		// subtraction wraps around.
		const double Rows = GridRow(OmctTests.size() - 1) + 1.0;
		const double StripTop = Top + Rows * RowHeight + 10.0;
		// With two grid rows and two traces, StripTop is 70 + 516 + 10 = 596 and the height 596 +
		// 108 + 16 = 720.
		const double Height = StripTop + 2.0 * 18.0 * static_cast<double>(Traces.size() + 1) + 16.0;
		std::string Legend;
		for (std::size_t Trace = 0; Trace < Traces.size(); ++Trace)
		{
			Legend += fmt::format("<tspan fill=\"{}\">● {}</tspan>   ", Colours[Trace % Colours.size()], XmlText(Traces[Trace].Name));
		}
		// Legend already holds markup with its names escaped, so it goes in as it is, while Title
		// is escaped here.
		std::string Out = fmt::format(
			"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\" font-size=\"11\">\n"
			"<title>{2}</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
			"<text x=\"{3}\" y=\"20\" font-size=\"14\">{2}</text>\n"
			"<text x=\"{3}\" y=\"40\" fill=\"#555\">{4}<tspan fill=\"#555\">○ where the guard held the cue back</tspan>; frequency in rad/s, "
			"gain rider over vehicle, dashed: gain 1 and phase 0</text>\n",
			PictureWidth, Height, XmlText(Title), CellLeft, Legend);
		for (std::size_t Index = 0; Index < OmctTests.size(); ++Index)
		{
			Out += Cell(Traces, OmctTests[Index], Index);
		}
		return Out + Strip(Traces, StripTop) + "</svg>\n";
	}
}
