/*
 * Turns the monitor's state into lines of text and the escape sequences that draw them. The lines
 * are built afresh from the state on each call, then joined into one string that overwrites the
 * frame before. The enter and leave strings go around the whole run of frames. Nothing here writes
 * to the terminal itself; the caller gets strings.
 */
#include "TerminalView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Velomar
{
	namespace
	{
		std::string Signed(int Value)
		{
			return fmt::format("{}{}", SignPrefix(Value), Value);
		}

		// A centred bar, HalfWidth cells each side, filled towards the value's sign.
		std::string Bar(int Value, int HalfWidth, bool bColor)
		{
			// Value must lie within plus or minus FullScale: beyond it Filled can exceed
			// HalfWidth, and the count of empty cells would go negative before its unsigned cast.
			const int Filled = static_cast<int>(std::lround(std::fabs(static_cast<double>(Value)) * HalfWidth / FullScale));
			const std::string Fill(static_cast<std::size_t>(Filled), '#');
			const std::string Empty(static_cast<std::size_t>(HalfWidth - Filled), '.');
			const std::string Painted = bColor ? "\x1b[36m" + Fill + "\x1b[0m" : Fill;
			const std::string Half(static_cast<std::size_t>(HalfWidth), '.');
			// The fill touches the centre mark on either side: with HalfWidth 4 and Filled 2, a
			// negative value gives [..##|....].
			return Value < 0 ? "[" + Empty + Painted + "|" + Half + "]" : "[" + Half + "|" + Painted + Empty + "]";
		}
	}

	std::vector<std::string> TerminalViewLines(
		const FMonitorState& State, const std::optional<FGameLimits>& Limits, FReceiverStats::FClock::time_point Now, const FViewStyle& Style)
	{
		const std::size_t Width = std::clamp(Style.Width, NarrowestView, WidestView);
		const FReceiverStats& Stats = State.Stats;
		const auto Paint = [&Style](std::string_view Text, std::string_view Sgr) {
			return Style.bColor ? fmt::format("\x1b[{}m{}\x1b[0m", Sgr, Text) : std::string(Text);
		};
		// Used is what the label already takes. At width 80 with a label of 10, a text of 75
		// characters keeps 67 and gains three dots, 70 in all.
		const auto Cut = [Width](const std::string& Text, std::size_t Used) {
			const std::size_t Room = Width > Used ? Width - Used : 0;
			return Text.size() > Room ? Text.substr(0, Room > 3 ? Room - 3 : 0) + "..." : Text;
		};

		std::vector<std::string> Lines;
		Lines.push_back(Cut(fmt::format("velomar-monitor on {}", State.Listening), 0));
		Lines.push_back(fmt::format("{:<10}", "sender") + Cut(State.LastSender.empty() ? "(none yet)" : State.LastSender, 10));
		const std::string Brake = State.Brake ? BrakeText(*State.Brake) : "(no stop/run yet)";
		Lines.push_back(fmt::format("{:<10}", "brake")
			+ (State.Brake ? Paint(Brake, *State.Brake == EDatagramKind::Stop ? "1;31" : "32") : Brake));
		const std::optional<double> Rate = Stats.RecentRate(Now);
		Lines.push_back(fmt::format("{:<10}{:>8} Hz over {} s   jitter {:.2f} ms", "rate", Rate ? fmt::format("{:.1f}", *Rate) : "-",
			FReceiverStats::RateWindow.count(), Stats.JitterMilliseconds()));
		Lines.push_back(fmt::format("{:<10}{:>8.1f} ms   the longest between two", "gap", Stats.LongestGapMilliseconds()));
		Lines.push_back(fmt::format("{:<10}{:>8} motion   {} stop/run", "received", Stats.MotionCount(), Stats.BrakeCount()));
		const std::string Malformed = fmt::format("{:<10}{:>8}", "malformed", Stats.MalformedCount());
		Lines.push_back(Stats.MalformedCount() > 0 ? Paint(Malformed, "31") : Malformed);
		Lines.emplace_back();

		if (!State.LastMotion)
		{
			Lines.push_back("no motion command yet");
		}
		else
		{
			const std::array<int, 6>& Axes = State.LastMotion->Axes;
			const std::optional<FGamePose> Pose = Limits ? std::optional(ToGamePose(Axes, *Limits)) : std::nullopt;
			const std::array<double, 6> Values = Pose ? Components(Pose->Move, Pose->Rotate) : std::array<double, 6>{};
			// " x  +1024  move.Y   " then " +100.000 mm  " with the limits, then the bar in what is left.
			const std::size_t Fixed = 20 + (Pose ? 14 : 0);
			// The 3 is two brackets and the centre mark. At width 80 each half gets 28 cells
			// without limits (57 / 2) and 21 with them (43 / 2).
			const int HalfBar = static_cast<int>((Width - Fixed - 3) / 2);
			for (std::size_t Field = 0; Field < AxisLetters.size(); ++Field)
			{
				// Axes is in wire order but Values in game input order, so name and value both go
				// through InputOfWireField.
				const FGameInput& Input = GameInputs[InputOfWireField(Field)];
				std::string Line = fmt::format(" {}  {:>5}  {:<8} ", AxisLetters[Field], Signed(Axes[Field]), Input.Name);
				if (Pose)
				{
					Line += fmt::format("{:>+9.3f} {:<3} ", Values[InputOfWireField(Field)], Input.Unit);
				}
				Lines.push_back(Line + Bar(Axes[Field], HalfBar, Style.bColor));
			}
		}
		if (State.LastMalformed)
		{
			Lines.emplace_back();
			// Cut before painting, so that the escape codes neither count towards the width nor
			// lose their reset.
			Lines.push_back(Paint(Cut("last malformed: " + *State.LastMalformed, 0), "31"));
		}
		Lines.emplace_back();
		Lines.push_back("Ctrl-C stops.");
		return Lines;
	}

	std::string TerminalFrame(const std::vector<std::string>& Lines)
	{
		// From the top left, each line erases what a longer one left to its right, and the last
		// code erases rows left below by a taller frame.
		std::string Frame = "\x1b[H";
		for (const std::string& Line : Lines)
		{
			Frame += Line;
			Frame += "\x1b[K\n";
		}
		return Frame + "\x1b[J";
	}

	std::string_view EnterTerminalView()
	{
		return "\x1b[?1049h\x1b[?25l";
	}

	std::string_view LeaveTerminalView()
	{
		return "\x1b[?25h\x1b[?1049l";
	}
}
