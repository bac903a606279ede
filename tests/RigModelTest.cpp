// The rig model against the geometry worked by hand, in the SetSendData pin's senses, on a rig
// that is neither front-back nor left-right symmetric: move.X + backward, move.Y + left,
// move.Z + up, rotate.X + left side up, rotate.Y + front up, rotate.Z + turning right.
#include "TestSupport.h"
#include "VelomarRig.h"
#include "VelomarRigModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace
{
	FVelomarRigGeometry LopsidedRig()
	{
		FVelomarRigGeometry Rig;
		Rig.BaseRadius = 520.0;
		Rig.PlatformRadius = 380.0;
		Rig.BaseAngles = {-20.0, 10.0, 100.0, 140.0, 215.0, 260.0};
		Rig.PlatformAngles = {-50.0, 40.0, 70.0, 170.0, 190.0, 290.0};
		Rig.NeutralHeight = 610.0;
		Rig.Stroke = 220.0;
		return Rig;
	}

	double Radians(double Degrees)
	{
		return Degrees * std::numbers::pi / 180.0;
	}

	struct FPoint
	{
		double X;
		double Y;
		double Z;
	};

	// One platform joint moved by one pin alone, written from the pin's words, in the base's
	// frame (X ahead, Y left, Z up), the joint starting at (X, Y) on the platform at Height.
	FPoint MovedByHand(const char* Pin, double Value, double X, double Y, double Height)
	{
		const std::string Name = Pin;
		const double C = std::cos(Radians(Value));
		const double S = std::sin(Radians(Value));
		if (Name == "move.X")
		{
			return {X - Value, Y, Height}; // backward is -X
		}
		if (Name == "move.Y")
		{
			return {X, Y + Value, Height};
		}
		if (Name == "move.Z")
		{
			return {X, Y, Height + Value};
		}
		if (Name == "rotate.X")
		{
			return {X, Y * C, Height + Y * S}; // the left side (+Y) rises
		}
		if (Name == "rotate.Y")
		{
			return {X * C, Y, Height + X * S}; // the front (+X) rises
		}
		return {X * C + Y * S, -X * S + Y * C, Height}; // rotate.Z: ahead swings to the right (-Y)
	}

	FVector PinVector(const char* Pin, double Value, bool bMove)
	{
		const std::string Name = Pin;
		const bool bThisKind = (Name.rfind("move", 0) == 0) == bMove;
		const char Axis = Name.back();
		return bThisKind ? FVector(Axis == 'X' ? Value : 0.0, Axis == 'Y' ? Value : 0.0, Axis == 'Z' ? Value : 0.0) : FVector(0.0, 0.0, 0.0);
	}
}

TEST(RigModel, EachPinMovesTheLegsAsTheGeometryWorkedByHandSays)
{
	const FVelomarRigGeometry Geometry = LopsidedRig();
	const FVelomarRigModel Model(Geometry);
	ASSERT_TRUE(Model.IsValid());
	const struct
	{
		const char* Pin;
		double Value;
	} Cases[] = {{"move.X", 40.0}, {"move.X", -25.0}, {"move.Y", 30.0}, {"move.Z", 50.0}, {"move.Z", -35.0}, {"rotate.X", 6.0},
		{"rotate.Y", 7.0}, {"rotate.Y", -8.0}, {"rotate.Z", 12.0}, {"rotate.Z", -9.0}};
	for (const auto& Case : Cases)
	{
		double Lengths[6];
		Model.LegLengths(PinVector(Case.Pin, Case.Value, true), PinVector(Case.Pin, Case.Value, false), Lengths);
		for (int32 Leg = 0; Leg < 6; ++Leg)
		{
			const double BaseX = Geometry.BaseRadius * std::cos(Radians(Geometry.BaseAngles[Leg]));
			const double BaseY = Geometry.BaseRadius * std::sin(Radians(Geometry.BaseAngles[Leg]));
			const double TopX = Geometry.PlatformRadius * std::cos(Radians(Geometry.PlatformAngles[Leg]));
			const double TopY = Geometry.PlatformRadius * std::sin(Radians(Geometry.PlatformAngles[Leg]));
			const FPoint Top = MovedByHand(Case.Pin, Case.Value, TopX, TopY, Geometry.NeutralHeight);
			const double Expected = std::hypot(Top.X - BaseX, Top.Y - BaseY, Top.Z);
			const double Neutral = std::hypot(TopX - BaseX, TopY - BaseY, Geometry.NeutralHeight);
			const std::string Context = std::string(Case.Pin) + " " + std::to_string(Case.Value) + ", leg " + std::to_string(Leg + 1);
			EXPECT_NEAR(Lengths[Leg], Expected, 1e-9) << Context;
			EXPECT_NEAR(Model.NeutralLegLength(Leg), Neutral, 1e-9) << Context;
			// Which way the leg goes, apart from the amount.
			EXPECT_EQ(Lengths[Leg] > Model.NeutralLegLength(Leg), Expected > Neutral) << Context;
		}
	}
}

// The platform's own axes, turned 90 degrees by each rotate pin: ahead swings to the right for
// rotate.Z, up tips backward as the front rises for rotate.Y, left turns up for rotate.X.
TEST(RigModel, ThePlacementTurnsThePinsWay)
{
	const FVelomarRigModel Model(LopsidedRig());
	const struct
	{
		FVector Rotate;
		int32 Axis;
		FVector Expected;
	} Cases[] = {
		{FVector(0.0, 0.0, 90.0), 0, FVector(0.0, -1.0, 0.0)},
		{FVector(0.0, 90.0, 0.0), 2, FVector(-1.0, 0.0, 0.0)},
		{FVector(0.0, 90.0, 0.0), 0, FVector(0.0, 0.0, 1.0)},
		{FVector(90.0, 0.0, 0.0), 1, FVector(0.0, 0.0, 1.0)},
	};
	for (const auto& Case : Cases)
	{
		const FVector Turned = Model.PlacementFor(FVector(0.0, 0.0, 0.0), Case.Rotate).Axes[Case.Axis];
		const std::string Context = "rotate " + std::to_string(Case.Rotate.X) + "," + std::to_string(Case.Rotate.Y) + "," + std::to_string(Case.Rotate.Z)
			+ ", axis " + std::to_string(Case.Axis);
		EXPECT_NEAR(Turned.X, Case.Expected.X, 1e-12) << Context;
		EXPECT_NEAR(Turned.Y, Case.Expected.Y, 1e-12) << Context;
		EXPECT_NEAR(Turned.Z, Case.Expected.Z, 1e-12) << Context;
	}
	const FVelomarRigModel::FPlacement Moved = Model.PlacementFor(FVector(30.0, -20.0, 15.0), FVector(0.0, 0.0, 0.0));
	EXPECT_NEAR(Moved.Centre.X, -30.0, 1e-12) << "move.X + is backward";
	EXPECT_NEAR(Moved.Centre.Y, -20.0, 1e-12) << "move.Y + is left";
	EXPECT_NEAR(Moved.Centre.Z, 610.0 + 15.0, 1e-12);
}

// The common rig with a 130 mm stroke: 25 mm up with the front raised 8 degrees takes its
// longest leg 60.5 mm out, within the 65 mm of half its stroke.
TEST(RigModel, AHeaveWithTheFrontRaisedIsWithinAShortStroke)
{
	FVelomarRigGeometry Geometry;
	Geometry.Stroke = 130.0;
	const FVelomarRigModel Model(Geometry);
	const FVector Move(0.0, 0.0, 50.0 * 512.0 / 1024.0);
	const FVector Rotate(0.0, 10.0 * 819.0 / 1024.0, 0.0);
	EXPECT_NEAR(Model.TightestMargin(Move, Rotate), 65.0 - 60.5, 0.1);
	EXPECT_TRUE(UVelomarRig::IsPoseReachable(Geometry, Move, Rotate));
	EXPECT_FALSE(UVelomarRig::IsPoseReachable(Geometry, Move, Rotate, 5.0)) << "not with 5 mm to spare";
}

TEST(RigModel, AGeometryThatIsNoRigNamesItsFieldAndReachesNothing)
{
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
	const struct
	{
		const char* Why;
		void (*Spoil)(FVelomarRigGeometry&);
		const char* Said;
	} Cases[] = {
		{"a negative radius", [](FVelomarRigGeometry& G) { G.BaseRadius = -500.0; }, "BaseRadius must be a finite number above 0"},
		{"a NaN radius", [](FVelomarRigGeometry& G) { G.PlatformRadius = NaN; }, "PlatformRadius must be"},
		{"no height", [](FVelomarRigGeometry& G) { G.NeutralHeight = 0.0; }, "NeutralHeight must be"},
		{"five angles", [](FVelomarRigGeometry& G) { G.BaseAngles = {0.0, 60.0, 120.0, 180.0, 240.0}; }, "BaseAngles must hold six angles"},
		{"joints a turn apart", [](FVelomarRigGeometry& G) { G.PlatformAngles = {-45.0, 45.0, 75.0, 165.0, 195.0, 315.0}; },
			"PlatformAngles puts joints 1 and 6 in one place"},
		{"a stroke longer than a leg", [](FVelomarRigGeometry& G) { G.Stroke = 2000.0; }, "Stroke must be shorter than the shortest leg"},
		{"a neutral height of 1e300", [](FVelomarRigGeometry& G) { G.NeutralHeight = 1e300; }, "NeutralHeight must be a finite number above 0 and at most 1000000 mm"},
		{"a radius whose square overflows", [](FVelomarRigGeometry& G) { G.BaseRadius = 1e200; }, "BaseRadius must be a finite number above 0 and at most"},
		{"a radius a millimetre beyond a kilometre", [](FVelomarRigGeometry& G) { G.PlatformRadius = 1e6 + 1.0; }, "PlatformRadius must be"},
		{"an infinite stroke", [](FVelomarRigGeometry& G) { G.Stroke = std::numeric_limits<double>::infinity(); }, "Stroke must be a finite number"},
	};
	for (const auto& Case : Cases)
	{
		FVelomarRigGeometry Geometry;
		Case.Spoil(Geometry);
		const std::string Problem = TestSupport::ToUtf8(UVelomarRig::RigProblem(Geometry));
		EXPECT_EQ(Problem.rfind(Case.Said, 0), 0u) << Case.Why << ": " << Problem;
		EXPECT_FALSE(UVelomarRig::IsPoseReachable(Geometry, FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0))) << Case.Why;
		EXPECT_EQ(UVelomarRig::LegLengths(Geometry, FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0)).Num(), 0) << Case.Why;
	}
	EXPECT_TRUE(UVelomarRig::RigProblem(FVelomarRigGeometry()).IsEmpty()) << "the defaults describe a rig";
	EXPECT_FALSE(UVelomarRig::IsPoseReachable(FVelomarRigGeometry(), FVector(NaN, 0.0, 0.0), FVector(0.0, 0.0, 0.0))) << "a NaN pose";
}

// At neutral every leg of the common rig has half its 200 mm stroke to spare: reachable with a
// margin up to 100 mm, and with any finite margin below; a margin that is no number, or a pose
// or geometry that is none, reaches nothing, however negative the margin.
TEST(RigModel, IsPoseReachableTakesOnlyAFiniteMargin)
{
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
	constexpr double Infinity = std::numeric_limits<double>::infinity();
	constexpr double Lowest = std::numeric_limits<double>::lowest();
	FVelomarRigGeometry NoRig;
	NoRig.Stroke = -1.0;
	const FVector Neutral(0.0, 0.0, 0.0);
	const struct
	{
		const char* Why;
		FVelomarRigGeometry Geometry;
		FVector Move;
		double Margin;
		bool bReachable;
	} Cases[] = {
		{"no margin", FVelomarRigGeometry(), Neutral, 0.0, true},
		{"half the stroke", FVelomarRigGeometry(), Neutral, 100.0, true},
		{"a hair more than half the stroke", FVelomarRigGeometry(), Neutral, 100.001, false},
		{"a finite margin below any stroke", FVelomarRigGeometry(), Neutral, -1e300, true},
		{"a margin of -inf", FVelomarRigGeometry(), Neutral, -Infinity, false},
		{"a margin of +inf", FVelomarRigGeometry(), Neutral, Infinity, false},
		{"a NaN margin", FVelomarRigGeometry(), Neutral, NaN, false},
		{"the lowest margin, a NaN pose", FVelomarRigGeometry(), FVector(0.0, NaN, 0.0), Lowest, false},
		{"the lowest margin, an infinite pose", FVelomarRigGeometry(), FVector(0.0, 0.0, Infinity), Lowest, false},
		{"the lowest margin, a geometry that is no rig", NoRig, Neutral, Lowest, false},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(UVelomarRig::IsPoseReachable(Case.Geometry, Case.Move, FVector(0.0, 0.0, 0.0), Case.Margin), Case.bReachable) << Case.Why;
	}
}

// Each length of the common rig, one at a time, from 1e-300 mm to 1e300 mm: whatever RigProblem
// takes, every leg's margin is a number, half the stroke at neutral (each leg at its neutral
// length) and below zero far beyond any stroke; what it refuses it names.
TEST(RigModel, AnyGeometryRigProblemTakesGivesMarginsThatAreNumbers)
{
	const struct
	{
		const char* Field;
		double FVelomarRigGeometry::*Length;
	} Fields[] = {{"BaseRadius", &FVelomarRigGeometry::BaseRadius}, {"PlatformRadius", &FVelomarRigGeometry::PlatformRadius},
		{"NeutralHeight", &FVelomarRigGeometry::NeutralHeight}, {"Stroke", &FVelomarRigGeometry::Stroke}};
	int Taken = 0;
	for (const auto& Field : Fields)
	{
		for (int Exponent = -300; Exponent <= 300; Exponent += 20)
		{
			FVelomarRigGeometry Geometry;
			Geometry.*Field.Length = std::pow(10.0, Exponent);
			const std::string Context = std::string(Field.Field) + " = 1e" + std::to_string(Exponent);
			const std::string Problem = TestSupport::ToUtf8(UVelomarRig::RigProblem(Geometry));
			if (!Problem.empty())
			{
				EXPECT_NE(Problem.find(Field.Field), std::string::npos) << Context << ": " << Problem;
				continue;
			}
			++Taken;
			const FVelomarRigModel Model(Geometry);
			EXPECT_DOUBLE_EQ(Model.TightestMargin(FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0)), Geometry.Stroke / 2.0) << Context;
			EXPECT_LT(Model.TightestMargin(FVector(0.0, 0.0, 1e308), FVector(0.0, 0.0, 0.0)), 0.0) << Context << ", 1e308 mm up";
			EXPECT_LT(Model.TightestMargin(FVector(-1e308, 1e308, -1e308), FVector(0.0, 0.0, 0.0)), 0.0) << Context << ", 1e308 mm every way";
			EXPECT_FALSE(std::isnan(Model.TightestMargin(FVector(0.0, 0.0, 0.0), FVector(1e308, -1e308, 1e308)))) << Context << ", turned 1e308 deg";
		}
	}
	EXPECT_GE(Taken, 4 * 4) << "from a millimetre to a kilometre, each field has a rig";
}
