/*
 * Measures how the cue, with or without the guard, passes a sine to the rider, as gain and phase.
 * RunOmct sets the plug-in's limits and runs the tests in turn; RunOmctTest sweeps the
 * frequencies, and RunPoint simulates one of them tick by tick. RunPoint feeds the poses to a
 * least-squares sine fit once the transient has passed. Single points give phases only within one
 * turn, so Unwrap joins them into a curve after the sweep is complete.
 */
#include "Omct.h"

#include "AxisCommand.h"
#include "EngineVectors.h"
#include "HeldBack.h"
#include "MotionRun.h"
#include "RiderForce.h"
#include "VelomarMotionCue.h"
#include "VelomarMotionGuard.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace Velomar
{
	namespace
	{
		constexpr double Tick = 1.0 / OmctTickRate;

		// Least squares of Offset + S sin(wt) + C cos(wt), from the sums of its normal equations.
		class FSineFit
		{
		public:
			// Only running sums are kept, so memory does not grow with the length of the run.
			void Add(double Phase, double Value)
			{
				const std::array<double, 3> Basis{1.0, std::sin(Phase), std::cos(Phase)};
				for (std::size_t Row = 0; Row < 3; ++Row)
				{
					for (std::size_t Column = 0; Column < 3; ++Column)
					{
						Normal[Row][Column] += Basis[Row] * Basis[Column];
					}
					Right[Row] += Basis[Row] * Value;
				}
			}

			// The fundamental as amplitude and phase: S sin + C cos = |S + jC| sin(wt + arg).
			std::complex<double> Fundamental() const
			{
				// Works on a copy, so the sums stay intact. There are no row swaps: with too few
				// distinct phases a pivot would be zero.
				std::array<std::array<double, 4>, 3> M{};
				for (std::size_t Row = 0; Row < 3; ++Row)
				{
					M[Row] = {Normal[Row][0], Normal[Row][1], Normal[Row][2], Right[Row]};
				}
				// Gauss-Jordan; the matrix is well conditioned over whole periods.
				for (std::size_t Pivot = 0; Pivot < 3; ++Pivot)
				{
					for (std::size_t Row = 0; Row < 3; ++Row)
					{
						if (Row != Pivot)
						{
							const double Factor = M[Row][Pivot] / M[Pivot][Pivot];
							// Starts at Pivot because the pivot row's earlier columns are already
							// cleared.
							for (std::size_t Column = Pivot; Column < 4; ++Column)
							{
								M[Row][Column] -= Factor * M[Pivot][Column];
							}
						}
					}
				}
				// The matrix is now diagonal, so each coefficient is one division; row 0, the
				// offset, is dropped. A pure cosine gives S = 0 and C = 1, a phase of 90 degrees
				// ahead of the sine.
				return {M[1][3] / M[1][1], M[2][3] / M[2][2]};
			}

		private:
			std::array<std::array<double, 3>, 3> Normal{};
			std::array<double, 3> Right{};
		};

		// Forces need a pose on either side, so the angles are read from the middle pose too and
		// both kinds of output belong to the same instant.
		double Measured(EOmctOutput Output, const FPose& Before, const FPose& At, const FPose& After)
		{
			switch (Output)
			{
			case EOmctOutput::Pitch: return At.Rotate.Y;
			case EOmctOutput::Roll: return At.Rotate.X;
			case EOmctOutput::Yaw: return At.Rotate.Z;
			case EOmctOutput::Surge: return RiderForceAt(Before, At, After, Tick).Forward;
			case EOmctOutput::Sway: return RiderForceAt(Before, At, After, Tick).Right;
			// Gravity is taken off so that a rider at rest reads 0, not a constant lift.
			case EOmctOutput::Heave: return RiderForceAt(Before, At, After, Tick).Up - VelomarMotion::Gravity;
			}
			return 0.0;
		}

		bool GuardDiffers(const FPose& Asked, const FPose& Sent, const FGameLimits& Limits)
		{
			const std::array<double, 6> Ask = Components(FromEngine(Asked.Move), FromEngine(Asked.Rotate));
			const std::array<double, 6> Out = Components(FromEngine(Sent.Move), FromEngine(Sent.Rotate));
			const std::array<double, 6> Limit = Components(Limits.Position, Limits.Rotation);
			for (std::size_t Axis = 0; Axis < 6; ++Axis)
			{
				if (DiffersBeyondHeldBack(Ask[Axis], Out[Axis], Limit[Axis]))
				{
					return true;
				}
			}
			return false;
		}

		// The cue and the guard are new for each point, so no frequency starts from the state
		// another left behind.
		FOmctRow RunPoint(const FOmctSetup& Setup, const FOmctTest& Test, double Frequency)
		{
			FVelomarMotionCue Cue;
			Cue.Parameters = Setup.Cueing;
			FVelomarMotionGuard Guard;
			Guard.Parameters = Setup.Guard;
			Guard.Engage();
			const double Amplitude = Test.Amplitude * Setup.AmplitudeScale;
			const double Period = 2.0 * std::numbers::pi / Frequency;
			// At 1 rad/s a period is 6.28 s and three are skipped, so the fit runs from 18.85 s to
			// 31.42 s.
			const double FitFrom = OmctSkipped(Frequency) * Period;
			const double FitTo = FitFrom + OmctFittedPeriods * Period;
			FSineFit Fit;
			FHeldSpans Held;
			// The last three poses to the rider, for the force at the middle one.
			std::array<FPose, 3> Poses;
			// The extra step supplies the pose after the last fitted one, which its force needs.
			const auto Steps = static_cast<std::int64_t>(std::ceil(FitTo / Tick)) + 1;
			for (std::int64_t Step = 0; Step <= Steps; ++Step)
			{
				const double Seconds = static_cast<double>(Step) * Tick;
				// A vehicle at rest still feels gravity upwards, so the sine is added to that
				// baseline.
				std::array<double, 6> Input{0.0, 0.0, VelomarMotion::Gravity, 0.0, 0.0, 0.0};
				Input[Test.Input] += Amplitude * std::sin(Frequency * Seconds);
				FPose Asked;
				Cue.Step(FVector(Input[0], Input[1], Input[2]), FVector(Input[3], Input[4], Input[5]), Step == 0 ? 0.0 : Tick, Asked.Move, Asked.Rotate);
				FPose Sent = Asked;
				if (!Setup.bCueOnly)
				{
					Guard.Step(Asked.Move, Asked.Rotate, Step == 0 ? 0.0 : Tick, Sent.Move, Sent.Rotate);
				}
				// The right side is built in full before it is assigned, so the shift does not
				// read entries already overwritten.
				Poses = {Poses[1], Poses[2], Sent};
				const bool bFitted = Seconds >= FitFrom && Seconds < FitTo;
				if (bFitted && !Setup.bCueOnly)
				{
					Held.Add(Seconds, GuardDiffers(Asked, Sent, Setup.Limits));
				}
				const double Middle = Seconds - Tick;
				// The middle pose is one tick old, so its own time decides whether it is fitted.
				// The end is left out because it repeats the phase of the start.
				if (Step >= 2 && Middle >= FitFrom && Middle < FitTo)
				{
					// Using Seconds here would shift the phase by a tick: 0.1 rad, or 5.7 degrees,
					// at 10 rad/s.
					Fit.Add(Frequency * Middle, Measured(Test.Output, Poses[0], Poses[1], Poses[2]));
				}
			}
			// A rate's reference is its angle, a quarter period behind it.
			const bool bRate = Test.Input >= 3;
			const double Reference = bRate ? Amplitude / Frequency : Amplitude;
			const std::complex<double> Output = Fit.Fundamental();
			FOmctRow Row;
			// Only a pointer is kept, so the test must outlive the row.
			Row.Test = &Test;
			Row.Frequency = Frequency;
			Row.Amplitude = Amplitude;
			Row.Gain = std::abs(Output) / Reference;
			// An output in step with the vehicle's angle fits at -90 degrees against the rate, and
			// the added 90 brings it to 0.
			Row.PhaseDegrees = std::arg(Output) * 180.0 / std::numbers::pi + (bRate ? 90.0 : 0.0);
			Row.bGuardLimited = !Held.Spans(FitTo).empty();
			return Row;
		}

		double Wrapped(double Degrees)
		{
			// The result lies above -180 and up to 180: 190 becomes -170, and -180 becomes 180.
			// fmod keeps the sign of its input, hence the turn added for zero or less.
			const double Turned = std::fmod(Degrees + 180.0, 360.0);
			return (Turned <= 0.0 ? Turned + 360.0 : Turned) - 180.0;
		}

		// A test's phases as one curve: from the end of its passband, within half a turn of the
		// phase it passes with, each next one within half a turn of its neighbour.
		void Unwrap(const FOmctTest& Test, std::vector<FOmctRow>::iterator First, std::vector<FOmctRow>::iterator Last)
		{
			// Needs at least one row. A high-pass starts from the highest frequency and the others
			// from the lowest, so one of the two loops below has nothing to do.
			const auto Anchor = Test.bPassesHigh ? Last - 1 : First;
			// With a pass phase of 180, a measured -170 becomes 190, not a jump of nearly a whole
			// turn.
			Anchor->PhaseDegrees = Test.PassPhase + Wrapped(Anchor->PhaseDegrees - Test.PassPhase);
			for (auto Row = Anchor; Row + 1 != Last; ++Row)
			{
				(Row + 1)->PhaseDegrees = Row->PhaseDegrees + Wrapped((Row + 1)->PhaseDegrees - Row->PhaseDegrees);
			}
			for (auto Row = Anchor; Row != First; --Row)
			{
				(Row - 1)->PhaseDegrees = Row->PhaseDegrees + Wrapped((Row - 1)->PhaseDegrees - Row->PhaseDegrees);
			}
		}
	}

	int OmctSkipped(double Frequency)
	{
		const double Period = 2.0 * std::numbers::pi / Frequency;
		// At 0.1 rad/s the two-period minimum rules; at 10 rad/s, 15 s over 0.628 s rounds up to
		// 24 periods. Whole periods keep the fit starting at phase zero.
		return std::max(OmctSkippedPeriods, static_cast<int>(std::ceil(OmctSettleSeconds / Period)));
	}

	std::vector<FOmctRow> RunOmctTest(const FOmctSetup& Setup, const FOmctTest& Test)
	{
		std::vector<FOmctRow> Rows;
		Rows.reserve(OmctFrequencies.size());
		for (const double Frequency : OmctFrequencies)
		{
			Rows.push_back(RunPoint(Setup, Test, Frequency));
		}
		Unwrap(Test, Rows.begin(), Rows.end());
		return Rows;
	}

	std::vector<FOmctRow> RunOmct(const FOmctSetup& Setup)
	{
		ApplyLimits(Setup.Limits);
		std::vector<FOmctRow> Rows;
		for (const FOmctTest& Test : OmctTests)
		{
			const std::vector<FOmctRow> Tested = RunOmctTest(Setup, Test);
			Rows.insert(Rows.end(), Tested.begin(), Tested.end());
		}
		return Rows;
	}

	std::string OmctCsv(const std::vector<FOmctRow>& Rows)
	{
		std::string Out = std::string(OmctCsvHeader) + "\n";
		for (const FOmctRow& Row : Rows)
		{
			// The fields must keep the order of OmctCsvHeader. Names and units are not quoted, so
			// they must not contain a comma.
			Out += fmt::format("{},{:g},{:g},{},{:.6g},{:.3f},{}\n", Row.Test->Name, Row.Frequency, Row.Amplitude, Row.Test->Unit, Row.Gain, Row.PhaseDegrees,
				Row.bGuardLimited ? 1 : 0);
		}
		return Out;
	}
}
