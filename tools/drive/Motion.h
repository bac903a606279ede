// Motion for velomar-drive's wave and profile modes: what to send at time t, and the
// envelope that eases in from neutral and back out at the end or when stopped early.
#pragma once

#include "GameAxes.h"

#include <optional>
#include <string>
#include <vector>

namespace Velomar
{
	struct FMotionSample
	{
		FVector3 Move;
		FVector3 Rotate;
		std::optional<bool> Brake;
	};

	// "move.X" .. "rotate.Z"
	struct FWave
	{
		std::string Axis;
		double Amplitude = 0.0;
		double FrequencyHz = 0.0;

		FMotionSample Sample(double Seconds) const;
		// |Amplitude| on its axis, 0 elsewhere.
		FMotionSample Peak() const;
	};

	// What the six values of a motion profile's rows are, for messages.
	inline constexpr const char* ProfileColumns = "time, move X, Y, Z, rotate X, Y, Z";

	// Rows of time, six values and an optional brake (0/1), linearly interpolated: a motion
	// profile (move X Y Z, rotate X Y Z) or a vehicle recording (see Cue.h).
	class FProfile
	{
	public:
		// Throws FUserError naming the line of the first bad row; Columns names the six values
		// and What the file ("-" is standard input).
		static FProfile Load(const std::string& Path, const char* Columns = ProfileColumns, const char* What = "the profile");
		static FProfile Parse(const std::string& Text, const std::string& Name, const char* Columns = ProfileColumns);

		FMotionSample Sample(double Seconds) const;
		double Duration() const { return Rows.empty() ? 0.0 : Rows.back().Time; }
		// The largest magnitude of each input over all rows.
		FMotionSample Peak() const;

	private:
		struct FRow
		{
			double Time;
			FMotionSample Pose;
		};
		std::vector<FRow> Rows;
	};

	bool IsWaveAxis(const std::string& Axis);
	// Value on the named input ("move.X" .. "rotate.Z"), 0 on the others.
	FMotionSample OnAxis(const std::string& Axis, double Value);

	// 0 to 1 over Fraction 0 to 1, flat at both ends.
	double SmoothStep(double Fraction);

	// 0 at neutral, 1 at full motion: a smooth ramp over Ease seconds at the start, before
	// Duration ends, and after StopAt when stopped early.
	double Envelope(double Seconds, double Duration, double Ease, std::optional<double> StopAt);
	FMotionSample Scaled(const FMotionSample& Sample, double Factor);
}
