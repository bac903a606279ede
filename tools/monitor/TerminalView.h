// velomar-monitor's live view on a terminal: the last motion command's bars, the rate, the
// brake and what arrived malformed, drawn in place.
#pragma once

#include "GameAxes.h"
#include "MonitorView.h"
#include "ReceiverStats.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velomar
{
	struct FViewStyle
	{
		std::size_t Width = 80; // the layout fits 50 to 80 columns; wider terminals get 80
		bool bColor = true;		// off when NO_COLOR is set
	};
	inline constexpr std::size_t NarrowestView = 50;
	inline constexpr std::size_t WidestView = 80;

	// The live view's lines, none wider than Style.Width once colours are left out.
	std::vector<std::string> TerminalViewLines(
		const FMonitorState& State, const std::optional<FGameLimits>& Limits, FReceiverStats::FClock::time_point Now, const FViewStyle& Style);
	// Draws the lines over the last frame in place: no clearing, so nothing flickers.
	std::string TerminalFrame(const std::vector<std::string>& Lines);
	// The alternate screen with the cursor hidden, and back to the user's screen as it was.
	std::string_view EnterTerminalView();
	std::string_view LeaveTerminalView();
}
