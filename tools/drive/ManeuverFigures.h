// A dry run's maneuver figures, from the poses the guard sent and the recording they came
// from: how long each axis sat at its stroke's end, the largest false cue, the tilt rate a
// rider may feel as rotation, and how long the platform takes to come back after a sustained
// force ends. Each is counted over the recording's rows, not the park after them.
#pragma once

#include "GameAxes.h"
#include "Motion.h"
#include "MotionRun.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Velomar
{
	// An axis within this fraction of its limit is at its stroke's end.
	inline constexpr double StrokeEndFraction = 0.99;
	// About the least specific force (m/s^2) and the least rotation (deg/s) a rider notices.
	inline constexpr double FeltForce = 0.1;
	inline constexpr double FeltTiltRate = 3.0;
	// A force of this much (m/s^2) for this long (s) is sustained; it ends when it falls below FeltForce.
	inline constexpr double SustainedForce = 0.5;
	inline constexpr double SustainedSeconds = 1.0;
	// Back: every axis the force drives within this fraction of its limit, to the recording's end.
	inline constexpr double BackFraction = 0.02;

	// A felt force opposite the vehicle's, both beyond FeltForce: its largest, when and how long.
	struct FFalseCue
	{
		double Felt = 0.0;
		double Vehicle = 0.0;
		double PeakAt = 0.0;
		double From = 0.0;
		double Seconds = 0.0;
	};

	struct FReturnTime
	{
		double ForceEnded = 0.0;
		// None: not back by the recording's end.
		std::optional<double> Seconds;
	};

	struct FManeuverFigures
	{
		double RecordingSeconds = 0.0;
		// In GameInputs' order.
		std::array<double, 6> StrokeEndSeconds{};
		// Per force: forward, right, up (RecordingInputs' first three).
		std::array<std::optional<FFalseCue>, 3> LargestFalseCue;
		std::array<std::optional<FReturnTime>, 3> Return;
		// rotate.X and rotate.Y.
		std::array<double, 2> TiltRateAboveSeconds{};
		std::array<double, 2> LargestTiltRate{};
	};

	class FManeuverWatch
	{
	public:
		FManeuverWatch(const FGameLimits& Limits, double TickSeconds, double RecordingSeconds);
		// Every step of the dry run, in order: its time, the recording's sample and the pose sent.
		void Add(double Seconds, const FMotionSample& Vehicle, const FPose& Sent);
		FManeuverFigures Figures() const;

	private:
		struct FRow
		{
			double Seconds;
			FMotionSample Vehicle;
			FPose Sent;
		};
		void AddMiddle(const FRow& Before, const FRow& At, const FRow& After);
		void FollowForce(std::size_t Force, double Seconds, double Vehicle, const std::array<double, 6>& Pose);
		static void CloseEpisode(std::optional<FFalseCue>& Open, std::optional<FFalseCue>& Largest, double EndSeconds);

		std::array<double, 6> Limits;
		double TickSeconds;
		FManeuverFigures Counted;
		std::vector<FRow> Recent;
		std::array<std::optional<FFalseCue>, 3> OpenFalseCue;
		std::array<std::optional<double>, 3> SustainedSince;
		std::array<std::optional<double>, 3> LastOutside;
		double LastSeconds = 0.0;
	};

	// The figures in words, a line each, saying what each counts.
	std::vector<std::string> DescribeFigures(const FManeuverFigures& Figures);

	inline constexpr const char* FiguresCsvHeader = "figure,axis,value,unit,from_s,for_s";
	std::string FiguresCsv(const FManeuverFigures& Figures);
}
