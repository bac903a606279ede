// A dry run's picture: the recording's six inputs over time beside the six channels the cue
// asked of the rig and the guard sent, with the limits, where the guard held the ask back
// (HeldBack.h), and the maneuver's figures.
// People tune cueing by looking. Each channel is kept as its lowest and highest per slice of
// time, about a pixel's worth, so that a long recording costs no more memory than a short one
// and a spike shorter than a slice is still drawn.
#pragma once

#include "GameAxes.h"
#include "HeldBack.h"
#include "Motion.h"
#include "MotionRun.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velomar
{
	enum class EPlotFormat
	{
		Svg,
		Html,
	};

	// What a file's name asks for: FILE.svg or FILE.html; nothing for any other name.
	std::optional<EPlotFormat> PlotFormatFor(const std::string& Path);
	// Text as it stands in XML, its markup characters escaped.
	std::string XmlText(std::string_view Text);
	// An SVG in a page of its own, which asks for nothing else.
	std::string HtmlPage(std::string_view Title, std::string_view Svg);

	class FCuePlot
	{
	public:
		// ExpectedSeconds: how long the recording plays (the park after it adds some slices);
		// TickSeconds: the time between poses.
		FCuePlot(double ExpectedSeconds, double TickSeconds, const FGameLimits& Limits, std::string Title);

		void Add(double Seconds, const FMotionSample& Input, const FPose& Asked, const FPose& Sent);
		// Lines said under the panels: the maneuver's figures.
		void SetFigures(std::vector<std::string> Lines);

		std::string Svg() const;
		// The SVG in a page of its own, for a browser.
		std::string Html() const;

		// Input, asked and sent, each in its six channels' order.
		static constexpr std::size_t Series = 18;

	private:
		struct FSlice
		{
			std::array<double, Series> Low{};
			std::array<double, Series> High{};
			// A pose to the rig was added, and a row of the recording.
			bool bUsed = false;
			bool bInput = false;
		};

		struct FPanel;
		std::string PanelSvg(bool bRig, std::size_t Channel) const;
		std::string HeldShades(const FPanel& Panel, std::size_t Channel) const;
		std::string Band(const FPanel& Panel, std::size_t At, std::string_view Class, std::string_view Colour, double Width) const;
		static std::string TimeTicks(const FPanel& Panel, bool bLabelled);

		double SliceSeconds;
		double TickSeconds;
		double RecordingSeconds;
		std::array<double, 6> Limits;
		std::string Title;
		std::vector<FSlice> Slices;
		// Per channel to the rig: where the guard held the cue's ask back.
		std::array<FHeldSpans, 6> Held;
		std::vector<std::string> Figures;
		double EndSeconds = 0.0;
	};
}
