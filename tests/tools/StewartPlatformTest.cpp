// Leg lengths from the pose, checked against what the geometry alone says they must be.
#include "StewartPlatform.h"
#include "TestSupport.h"
#include "UdpReceiver.h"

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
	double Reach(const FRig& Rig, std::size_t Input, double Sign)
	{
		double Inside = 0.0;
		double Outside = Input < 3 ? 2000.0 : 90.0;
		for (int Step = 0; Step < 100; ++Step)
		{
			const double Middle = (Inside + Outside) / 2.0;
			(Rig.LegsFor(Along(Input, Sign * Middle)).bReachable ? Inside : Outside) = Middle;
		}
		return Inside;
	}
}

TEST(StewartPlatform, AtNeutralEveryLegHasTheSameLength)
{
	const FRig Rig{FRigGeometry()};
	const FLegState Legs = Rig.LegsFor(FGamePose{});
	for (std::size_t Leg = 1; Leg < 6; ++Leg)
	{
		EXPECT_NEAR(Legs.Lengths[Leg], Legs.Lengths[0], 1e-9) << "leg " << Leg;
	}
	EXPECT_TRUE(Legs.bReachable);
}

TEST(StewartPlatform, HeaveLengthensEveryLegAsThePythagoreanFormulaSays)
{
	const FRigGeometry Geometry;
	const FRig Rig(Geometry);
	const double Neutral = Rig.NeutralLegLength(0);
	const double Height = Geometry.NeutralHeight;
	for (const double Heave : {-80.0, -10.0, 25.0, 90.0})
	{
		const FLegState Legs = Rig.LegsFor(Along(2, Heave));
		const double Expected = std::sqrt(std::pow(Height + Heave, 2) + Neutral * Neutral - Height * Height);
		for (std::size_t Leg = 0; Leg < 6; ++Leg)
		{
			EXPECT_NEAR(Legs.Lengths[Leg], Expected, 1e-9) << "heave " << Heave << ", leg " << Leg;
		}
	}
}

TEST(StewartPlatform, AYawGivesTwoAlternatingLengths)
{
	const FRig Rig{FRigGeometry()};
	const FLegState Legs = Rig.LegsFor(Along(5, 5.0));
	for (std::size_t Leg = 2; Leg < 6; ++Leg)
	{
		EXPECT_NEAR(Legs.Lengths[Leg], Legs.Lengths[Leg % 2], 1e-9) << "leg " << Leg;
	}
	EXPECT_GT(std::fabs(Legs.Lengths[0] - Legs.Lengths[1]), 1.0) << "one of each pair lengthens, the other shortens";
}

// What the live view draws: the joints the legs were measured to, and the platform's axes
// turned the game's way (rotate.Z +90 turns ahead to the left, rotate.Y +90 turns up to ahead).
TEST(StewartPlatform, ThePlacementAgreesWithTheLegsAndTurnsByTheRightHandRule)
{
	const FRig Rig{FRigGeometry()};
	const FGamePose Pose{{30.0, -20.0, 15.0}, {4.0, -3.0, 7.0}};
	const FRig::FPlacement Placement = Rig.PlacementFor(Pose);
	const FLegState Legs = Rig.LegsFor(Pose);
	for (std::size_t Leg = 0; Leg < 6; ++Leg)
	{
		const FRig::FPoint& Base = Rig.BaseJointPositions()[Leg];
		const FRig::FPoint& Top = Placement.Joints[Leg];
		EXPECT_NEAR(std::hypot(Top.X - Base.X, Top.Y - Base.Y, Top.Z - Base.Z), Legs.Lengths[Leg], 1e-9) << "leg " << Leg;
	}
	EXPECT_NEAR(Placement.Centre.Z, FRigGeometry().NeutralHeight + 15.0, 1e-9);

	const struct
	{
		FVector3 Rotate;
		std::size_t Axis;
		FRig::FPoint Expected;
	} Cases[] = {
		{{0.0, 0.0, 90.0}, 0, {0.0, 1.0, 0.0}},
		{{0.0, 90.0, 0.0}, 2, {1.0, 0.0, 0.0}},
		{{90.0, 0.0, 0.0}, 1, {0.0, 0.0, 1.0}},
	};
	for (const auto& Case : Cases)
	{
		const FRig::FPoint Turned = Rig.PlacementFor(FGamePose{{}, Case.Rotate}).Axes[Case.Axis];
		const std::string Context = "rotate " + std::to_string(Case.Rotate.X) + "," + std::to_string(Case.Rotate.Y) + "," + std::to_string(Case.Rotate.Z);
		EXPECT_NEAR(Turned.X, Case.Expected.X, 1e-12) << Context;
		EXPECT_NEAR(Turned.Y, Case.Expected.Y, 1e-12) << Context;
		EXPECT_NEAR(Turned.Z, Case.Expected.Z, 1e-12) << Context;
	}
}

TEST(StewartPlatform, PosesJustInsideAndJustOutsideEachAxisReachAreClassed)
{
	const FRig Rig{FRigGeometry()};
	for (std::size_t Input = 0; Input < GameInputs.size(); ++Input)
	{
		for (const double Sign : {1.0, -1.0})
		{
			const double Limit = Reach(Rig, Input, Sign);
			const std::string Context = std::string(GameInputs[Input].Name) + (Sign > 0 ? " +" : " -");
			ASSERT_GT(Limit, 0.0) << Context;
			const double Margin = Limit * 1e-6;
			EXPECT_TRUE(Rig.LegsFor(Along(Input, Sign * (Limit - Margin))).bReachable) << Context << " just inside " << Limit;
			const FLegState Outside = Rig.LegsFor(Along(Input, Sign * (Limit + Margin)));
			EXPECT_FALSE(Outside.bReachable) << Context << " just outside " << Limit;
			EXPECT_NE(std::count(Outside.WithinStroke.begin(), Outside.WithinStroke.end(), false), 0) << Context;
		}
	}
}

TEST(StewartPlatform, GeometryFilesAreCheckedWhole)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Path = (Folder.Root() / "rig.json").string();
	std::ofstream(Path) << R"({"base_radius_mm": 650, "stroke_mm": 300})";
	const FRigGeometry Rig = LoadRigGeometry(Path);
	EXPECT_EQ(Rig.BaseRadius, 650.0);
	EXPECT_EQ(Rig.Stroke, 300.0);
	EXPECT_EQ(Rig.NeutralHeight, FRigGeometry().NeutralHeight) << "keys left out keep the default";
	const struct
	{
		const char* Text;
		const char* Said;
	} Bad[] = {
		{"not json", "is not a JSON object"},
		{R"({"stroke_mm": "long"})", "stroke_mm must be a finite number"},
		{R"({"base_angles_deg": [0, 1, 2]})", "base_angles_deg must list six angles"},
		{R"({"neutral_height_mm": -5})", "must be more than 0"},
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
