// Leg lengths from the pose, checked against what the geometry alone says they must be.
#include "GeometryFile.h"
#include "StewartPlatform.h"
#include "TestSupport.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace Velomar;

namespace
{
	FGamePose Along(std::size_t Input, double Value)
	{
		std::array<double, 6> Values{};
		Values[Input] = Value;
		return FromComponents(Values);
	}

	// The largest value on one input that every leg can still follow, by bisection.
	double Reach(const FVelomarRigModel& Rig, std::size_t Input, double Sign)
	{
		double Inside = 0.0;
		double Outside = Input < 3 ? 2000.0 : 90.0;
		for (int Step = 0; Step < 100; ++Step)
		{
			const double Middle = (Inside + Outside) / 2.0;
			(LegsFor(Rig, Along(Input, Sign * Middle)).bReachable ? Inside : Outside) = Middle;
		}
		return Inside;
	}
}

// The tools' view of the plug-in's model: each leg's flag and the pose's, and the reach of
// each axis on its own, found by bisection, just inside and just outside.
TEST(StewartPlatform, PosesJustInsideAndJustOutsideEachAxisReachAreClassed)
{
	const FVelomarRigModel Rig{FVelomarRigGeometry()};
	for (std::size_t Input = 0; Input < GameInputs.size(); ++Input)
	{
		for (const double Sign : {1.0, -1.0})
		{
			const double Limit = Reach(Rig, Input, Sign);
			const std::string Context = std::string(GameInputs[Input].Name) + (Sign > 0 ? " +" : " -");
			ASSERT_GT(Limit, 0.0) << Context;
			const double Margin = Limit * 1e-6;
			EXPECT_TRUE(LegsFor(Rig, Along(Input, Sign * (Limit - Margin))).bReachable) << Context << " just inside " << Limit;
			const FLegState Outside = LegsFor(Rig, Along(Input, Sign * (Limit + Margin)));
			EXPECT_FALSE(Outside.bReachable) << Context << " just outside " << Limit;
			EXPECT_NE(std::count(Outside.WithinStroke.begin(), Outside.WithinStroke.end(), false), 0) << Context;
		}
	}
}

// Each radius from the file sets its own circle. Base joints on a circle of 700 mm, platform
// joints of 400 mm at the same six angles: each platform joint sits 700 - 400 = 300 mm inward
// of its base joint, whatever the angle, so every leg is sqrt(300^2 + height^2) long:
//   neutral, 400 mm high:            sqrt(90000 + 160000) = sqrt(250000) = 500 mm
//   move.Z +55, 455 mm high:         sqrt(90000 + 207025) = sqrt(297025) = 545 mm
//   move.Z -175, 225 mm high:        sqrt(90000 + 50625)  = sqrt(140625) = 375 mm
// Equal radii of either size would give other lengths: 400, 455 and 225 mm.
TEST(StewartPlatform, GeometryFilesSetBaseAndPlatformRadiiApart)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Path = (Folder.Root() / "rig.json").string();
	std::ofstream(Path) << R"({"base_radius_mm": 700, "platform_radius_mm": 400,
		"base_angles_deg": [0, 60, 120, 180, 240, 300], "platform_angles_deg": [0, 60, 120, 180, 240, 300],
		"neutral_height_mm": 400, "stroke_mm": 300})";
	const FVelomarRigModel Rig{LoadRigGeometry(Path)};
	const struct
	{
		double Heave;
		double Leg;
	} Cases[] = {{0.0, 500.0}, {55.0, 545.0}, {-175.0, 375.0}};
	for (const auto& Case : Cases)
	{
		const FLegState Legs = LegsFor(Rig, Along(2, Case.Heave));
		for (std::size_t Leg = 0; Leg < Legs.Lengths.size(); ++Leg)
		{
			EXPECT_NEAR(Legs.Lengths[Leg], Case.Leg, 1e-9) << "move.Z " << Case.Heave << ", leg " << Leg + 1;
		}
		EXPECT_TRUE(Legs.bReachable) << "move.Z " << Case.Heave;
	}
}

TEST(StewartPlatform, GeometryFilesAreCheckedWhole)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Path = (Folder.Root() / "rig.json").string();
	std::ofstream(Path) << R"({"base_radius_mm": 650, "stroke_mm": 300})";
	const FVelomarRigGeometry Rig = LoadRigGeometry(Path);
	EXPECT_EQ(Rig.BaseRadius, 650.0);
	EXPECT_EQ(Rig.Stroke, 300.0);
	EXPECT_EQ(Rig.NeutralHeight, FVelomarRigGeometry().NeutralHeight) << "keys left out keep the default";
	const struct
	{
		const char* Text;
		const char* Said;
	} Bad[] = {
		{"not json", "is not a JSON object"},
		{R"({"stroke_mm": "long"})", "rig.json: stroke_mm must be a number"},
		{R"({"stroke": 130})", "rig.json: unknown key 'stroke'"},
		{R"({"base_angles_deg": [0, 1, 2]})", "rig.json: base_angles_deg must list six angles"},
		{R"({"base_angles_deg": [0, 1, 2, 3, 4, "5"]})", "rig.json: base_angles_deg must list six angles"},
		{R"({"neutral_height_mm": -5})", "rig.json: neutral_height_mm must be a finite number above 0"},
		{R"({"base_radius_mm": 1e400})", "is not a JSON object"},
		{R"({"platform_angles_deg": [0, 60, 120, 180, 240, 360]})", "rig.json: platform_angles_deg puts joints 1 and 6 in one place"},
		{R"({"stroke_mm": 900})", "rig.json: stroke_mm must be shorter than the shortest leg at neutral"},
	};
	for (const auto& Case : Bad)
	{
		std::ofstream(Path, std::ios::trunc) << Case.Text;
		try
		{
			LoadRigGeometry(Path);
			ADD_FAILURE() << Case.Text << " was taken";
		}
		catch (const FUserError& Error)
		{
			EXPECT_NE(std::string(Error.what()).find(Case.Said), std::string::npos) << Error.what();
		}
	}
}
