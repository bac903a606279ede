// FitCueingToLimits: each preset fitted to a rig and stepped through the plug-in's own cue with
// a sustained force as large as the cue lets through, starting and then ending, on each axis.
#include "ScopedLimits.h"
#include "VelomarCueFit.h"
#include "VelomarMotion.h"
#include "VelomarMotionCue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
	constexpr double G = 9.80665;
	const FVector RigRotation(10.0, 10.0, 20.0);

	struct FPreset
	{
		const char* Name;
		FVelomarCueingParameters (*Make)();
	};
	constexpr FPreset Presets[] = {
		{"gentle", &UVelomarMotion::GentleCueing},
		{"moderate", &UVelomarMotion::ModerateCueing},
		{"aggressive", &UVelomarMotion::AggressiveCueing},
	};

	struct FReach
	{
		double Move[3] = {0.0, 0.0, 0.0};
		double Tilt[2] = {0.0, 0.0};
	};

	// 1 s at rest, Force on one axis for 40 s, then 40 s at rest again, at 100 Hz; the farthest
	// each move axis and each tilt went.
	FReach Stepped(const FVelomarCueingParameters& Parameters, int Axis, double Force)
	{
		FVelomarMotionCue Cue;
		Cue.Parameters = Parameters;
		FReach Reach;
		for (int Step = 0; Step <= 8100; ++Step)
		{
			const double Seconds = Step * 0.01;
			FVector Specific(0.0, 0.0, G);
			Specific[Axis] += Seconds >= 1.0 && Seconds < 41.0 ? Force : 0.0;
			FVector Move;
			FVector Rotate;
			Cue.Step(Specific, FVector(0.0, 0.0, 0.0), Step == 0 ? 0.0 : 0.01, Move, Rotate);
			for (int Index = 0; Index < 3; ++Index)
			{
				Reach.Move[Index] = std::max(Reach.Move[Index], std::fabs(Move[Index]));
			}
			Reach.Tilt[0] = std::max(Reach.Tilt[0], std::fabs(Rotate.X));
			Reach.Tilt[1] = std::max(Reach.Tilt[1], std::fabs(Rotate.Y));
		}
		return Reach;
	}
}

// The cue runs with limits far beyond the rig's, so that its own holding at a limit hides
// nothing: every move axis stays within 90 % of the rig's stroke and the tilt within its 10 deg,
// for a force of the preset's own ForceLimit and for 25 m/s^2, which the cue's force limit lets
// through as the fitted ForceLimit all but whole (tanh of 3 or more is 0.995), and which the cue
// takes as motion, not as a teleport (a jump beyond 30 m/s^2 in a tick starts its filters
// again). Where the fit scaled the preset down, the tightest of those figures comes within 3 %
// of its bound: the fit gives away no more than it must.
TEST(CueFit, EachPresetFittedToARigKeepsOffItsStrokesEndsAsASustainedForceStartsAndEnds)
{
	const TestSupport::FScopedLimits Unbounded(FVector(10000.0, 10000.0, 10000.0), FVector(80.0, 80.0, 80.0));
	constexpr double Saturating = 25.0;
	for (const FPreset& Preset : Presets)
	{
		const FVelomarCueingParameters Given = Preset.Make();
		for (const double Stroke : {50.0, 100.0, 300.0})
		{
			const FVelomarCueingParameters Fitted = UVelomarCueFit::FitCueingToLimits(Given, FVector(Stroke, Stroke, Stroke), RigRotation);
			EXPECT_LE(Fitted.TranslationScale, Given.TranslationScale);
			double Tightest = 0.0;
			for (int Axis = 0; Axis < 3; ++Axis)
			{
				for (const double Force : {Given.ForceLimit, Saturating})
				{
					const FReach Reach = Stepped(Fitted, Axis, Force);
					const std::string Where = std::string(Preset.Name) + " on a " + std::to_string(Stroke) + " mm rig, axis " + std::to_string(Axis)
						+ ", force " + std::to_string(Force);
					for (int Index = 0; Index < 3; ++Index)
					{
						EXPECT_LE(Reach.Move[Index], 0.9 * Stroke + 1e-9) << Where << ", move " << Index;
						Tightest = std::max(Tightest, Reach.Move[Index] / (0.9 * Stroke));
					}
					for (int Index = 0; Index < 2; ++Index)
					{
						EXPECT_LE(Reach.Tilt[Index], 10.0 + 1e-9) << Where << ", tilt " << Index;
						Tightest = std::max(Tightest, Reach.Tilt[Index] / 10.0);
					}
				}
			}
			if (Fitted.TranslationScale < Given.TranslationScale)
			{
				EXPECT_GE(Tightest, 0.97) << Preset.Name << " on a " << Stroke << " mm rig";
			}
		}
	}
}

// On a rig that holds the preset with room to spare, the fit leaves it as it is: never larger.
TEST(CueFit, APresetOnAHugeRigIsNotScaledAboveItself)
{
	for (const FPreset& Preset : Presets)
	{
		const FVelomarCueingParameters Given = Preset.Make();
		const FVelomarCueingParameters Fitted = UVelomarCueFit::FitCueingToLimits(Given, FVector(10000.0, 10000.0, 10000.0), FVector(80.0, 80.0, 80.0));
		EXPECT_EQ(Fitted.TranslationScale, Given.TranslationScale) << Preset.Name;
		EXPECT_EQ(Fitted.ForceLimit, Given.ForceLimit) << Preset.Name;
		EXPECT_EQ(Fitted.RotationScale, Given.RotationScale) << Preset.Name;
		EXPECT_EQ(Fitted.TranslationFrequency, Given.TranslationFrequency) << Preset.Name;
	}
}
