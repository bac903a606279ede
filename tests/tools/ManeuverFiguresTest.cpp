// A dry run's maneuver figures on motions whose figures are worked out by hand, and on a sample
// recording against its own dry run's rows.
#include "DriveApp.h"
#include "ManeuverFigures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velomar;

namespace
{
	constexpr double G = 9.80665;
	constexpr double Tick = 0.01;
	constexpr FGameLimits Limits{{100.0, 100.0, 50.0}, {10.0, 10.0, 20.0}};

	struct FMoment
	{
		FMotionSample Vehicle;
		FPose Sent;
	};

	// A motion over Seconds at 100 Hz, the vehicle at rest unless Motion says otherwise.
	FManeuverFigures Watch(double Seconds, const std::function<void(double, FMoment&)>& Motion)
	{
		FManeuverWatch Watcher(Limits, Tick, Seconds);
		for (int Step = 0; Step * Tick <= Seconds + 1e-9; ++Step)
		{
			const double T = Step * Tick;
			FMoment Moment;
			Moment.Vehicle.Move.Z = G;
			Motion(T, Moment);
			Watcher.Add(T, Moment.Vehicle, Moment.Sent);
		}
		return Watcher.Figures();
	}
}

TEST(ManeuverFigures, EachFigureAsWorkedOutByHand)
{
	// move.X at 99.5 mm (99.5 % of 100) from 1 s to before 2 s: 1 s at the stroke's end; move.Y
	// at 98 mm (98 %) throughout: never.
	const FManeuverFigures Stroke = Watch(3.0, [](double T, FMoment& M) {
		M.Sent.Move.X = T >= 1.0 && T < 2.0 - 1e-9 ? 99.5 : 0.0;
		M.Sent.Move.Y = 98.0;
	});
	EXPECT_NEAR(Stroke.StrokeEndSeconds[0], 1.0, Tick + 1e-9);
	EXPECT_EQ(Stroke.StrokeEndSeconds[1], 0.0);

	// The vehicle brakes at 2 m/s^2 (force forward -2) from 1 s to 3 s; from 1.5 s to 2.5 s the
	// seat speeds forward at 0.5 m/s^2 (move.X = -250 (t - 1.5)^2 mm, then on at 500 mm/s): felt +0.5 against -2, a
	// false cue from 1.5 s for 1 s. Nothing sideways or up.
	const FManeuverFigures False = Watch(4.0, [](double T, FMoment& M) {
		M.Vehicle.Move.X = T >= 1.0 && T < 3.0 ? -2.0 : 0.0;
		const double Into = std::clamp(T, 1.5, 2.5) - 1.5;
		M.Sent.Move.X = -250.0 * Into * Into - (T > 2.5 ? 500.0 * (T - 2.5) : 0.0);
	});
	ASSERT_TRUE(False.LargestFalseCue[0]);
	EXPECT_NEAR(False.LargestFalseCue[0]->Felt, 0.5, 1e-6);
	EXPECT_NEAR(False.LargestFalseCue[0]->Vehicle, -2.0, 1e-9);
	EXPECT_NEAR(False.LargestFalseCue[0]->From, 1.5, 2 * Tick);
	EXPECT_NEAR(False.LargestFalseCue[0]->Seconds, 1.0, 2 * Tick);
	EXPECT_FALSE(False.LargestFalseCue[1]);
	EXPECT_FALSE(False.LargestFalseCue[2]);

	// The same seat motion while the vehicle speeds up (force forward +2): no false cue.
	const FManeuverFigures Agreeing = Watch(4.0, [](double T, FMoment& M) {
		M.Vehicle.Move.X = T >= 1.0 && T < 3.0 ? 2.0 : 0.0;
		const double Into = std::clamp(T, 1.5, 2.5) - 1.5;
		M.Sent.Move.X = -250.0 * Into * Into - (T > 2.5 ? 500.0 * (T - 2.5) : 0.0);
	});
	EXPECT_FALSE(Agreeing.LargestFalseCue[0]);

	// rotate.Y tilts at 4 deg/s from 1 s to 2 s, rotate.X at 2 deg/s throughout: 1 s beyond
	// 3 deg/s on the pitch, none on the roll; the fastest 4 and 2 deg/s.
	const FManeuverFigures Tilt = Watch(3.0, [](double T, FMoment& M) {
		M.Sent.Rotate.Y = 4.0 * (std::clamp(T, 1.0, 2.0) - 1.0);
		M.Sent.Rotate.X = 2.0 * T;
	});
	EXPECT_NEAR(Tilt.TiltRateAboveSeconds[0], 1.0, 2 * Tick); // rotate.Y first
	EXPECT_NEAR(Tilt.LargestTiltRate[0], 4.0, 1e-6);
	EXPECT_EQ(Tilt.TiltRateAboveSeconds[1], 0.0);
	EXPECT_NEAR(Tilt.LargestTiltRate[1], 2.0, 1e-6);

	// A force to the right of 1 m/s^2 from 1 s to 3 s, the platform's roll at -5 deg until 4.5 s,
	// then at -0.1 deg (1 % of the limit): the force ended at 3 s, back 1.5 s later. A force up of
	// 1 m/s^2 for only 0.5 s is not sustained.
	const FManeuverFigures Back = Watch(6.0, [](double T, FMoment& M) {
		M.Vehicle.Move.Y = T >= 1.0 && T < 3.0 ? 1.0 : 0.0;
		M.Vehicle.Move.Z = G + (T >= 1.0 && T < 1.5 ? 1.0 : 0.0);
		M.Sent.Rotate.X = T < 4.5 ? -5.0 : -0.1;
	});
	ASSERT_TRUE(Back.Return[1]);
	EXPECT_NEAR(Back.Return[1]->ForceEnded, 3.0, Tick + 1e-9);
	ASSERT_TRUE(Back.Return[1]->Seconds);
	EXPECT_NEAR(*Back.Return[1]->Seconds, 1.5, Tick + 1e-9);
	EXPECT_FALSE(Back.Return[2]);

	// Held at -5 deg to the end: not back.
	const FManeuverFigures NotBack = Watch(6.0, [](double T, FMoment& M) {
		M.Vehicle.Move.Y = T >= 1.0 && T < 3.0 ? 1.0 : 0.0;
		M.Sent.Rotate.X = -5.0;
	});
	ASSERT_TRUE(NotBack.Return[1]);
	EXPECT_FALSE(NotBack.Return[1]->Seconds);
}

// The braking sample through the dry run: the figures' CSV says as long at move.X's stroke end
// as the dry run's own rows sit within 1 % of its 100 mm, counted over the recording's 7 s.
TEST(ManeuverFigures, TheDryRunsFiguresFileAgreesWithItsRows)
{
	const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("velomar-figures-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Folder);
	const std::string Rows = (Folder / "poses.csv").string();
	const std::string Figures = (Folder / "figures.csv").string();
	const std::string Recording = std::string(VELOMAR_RECORDINGS_DIR) + "/braking-stop.csv";
	const std::vector<const char*> Argv{"velomar-drive", "cue", Recording.c_str(), "--limits", "100,100,50,10,10,20", "--rate", "100", "--dry-run",
		Rows.c_str(), "--figures", Figures.c_str()};
	std::istringstream In;
	std::ostringstream Out;
	std::ostringstream Err;
	const std::atomic<bool> Stop{false};
	const int Code = DriveMain(static_cast<int>(Argv.size()), Argv.data(), In, Out, Err, Stop, false);
	ASSERT_EQ(Code, 0) << Err.str();
	EXPECT_NE(Out.str().find("largest false cue"), std::string::npos) << Out.str();

	double AtEnd = 0.0;
	std::ifstream Poses(Rows);
	std::string Line;
	std::getline(Poses, Line);
	while (std::getline(Poses, Line))
	{
		const double Seconds = std::stod(Line);
		const double MoveX = std::stod(Line.substr(Line.find(',') + 1));
		AtEnd += Seconds <= 7.0 && std::fabs(MoveX) >= 99.0 ? 0.01 : 0.0;
	}
	ASSERT_GT(AtEnd, 0.5) << "the braking sample holds move.X at its stroke's end";
	std::ifstream File(Figures);
	std::getline(File, Line);
	EXPECT_EQ(Line, "figure,axis,value,unit,from_s,for_s");
	std::getline(File, Line);
	EXPECT_EQ(Line.substr(0, Line.find(',', 11) + 1), "stroke_end,move.X,");
	EXPECT_NEAR(std::stod(Line.substr(Line.find(',', 11) + 1)), AtEnd, 1e-6);
	std::filesystem::remove_all(Folder);
}

// The three samples on the common rig through moderate fitted to its limits: no axis ever at
// its stroke's end, where unfitted the braking holds move.X there and the lane change move.Y.
TEST(ManeuverFigures, TheSamplesThroughAFittedModerateNeverReachAStrokesEnd)
{
	const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("velomar-fitted-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Folder);
	const struct
	{
		const char* Recording;
		bool bFit;
		bool bAtAnEnd;
	} Cases[] = {
		{"braking-stop.csv", true, false},
		{"lane-change.csv", true, false},
		{"bump.csv", true, false},
		{"braking-stop.csv", false, true},
		{"lane-change.csv", false, true},
	};
	for (const auto& Case : Cases)
	{
		const std::string Rows = (Folder / "poses.csv").string();
		const std::string Figures = (Folder / "figures.csv").string();
		const std::string Recording = std::string(VELOMAR_RECORDINGS_DIR) + "/" + Case.Recording;
		std::vector<const char*> Argv{"velomar-drive", "cue", Recording.c_str(), "--limits", "100,100,50,10,10,20", "--dry-run", Rows.c_str(), "--figures",
			Figures.c_str()};
		if (Case.bFit)
		{
			Argv.push_back("--fit");
		}
		std::istringstream In;
		std::ostringstream Out;
		std::ostringstream Err;
		const std::atomic<bool> Stop{false};
		ASSERT_EQ(DriveMain(static_cast<int>(Argv.size()), Argv.data(), In, Out, Err, Stop, false), 0) << Err.str();
		double AtEnds = 0.0;
		std::ifstream File(Figures);
		for (std::string Line; std::getline(File, Line);)
		{
			if (Line.starts_with("stroke_end,"))
			{
				AtEnds += std::stod(Line.substr(Line.find(',', 11) + 1));
			}
		}
		EXPECT_EQ(AtEnds > 0.0, Case.bAtAnEnd) << Case.Recording << (Case.bFit ? " fitted" : "") << ": " << AtEnds << " s at a stroke's end\n" << Out.str();
	}
	std::filesystem::remove_all(Folder);
}
