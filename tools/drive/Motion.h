// Motion for velomar-drive's wave and profile modes: what to send at time t, and the
// envelope that eases in from neutral and back out at the end or when stopped early.
#pragma once

#include "GameAxes.h"
#include "InputFile.h"
#include "UserError.h"

#include <atomic>
#include <iostream>
#include <memory>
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
	// profile (move X Y Z, rotate X Y Z) or a vehicle recording (see Cue.h). Read row by row:
	// once to check every row, then again as playback reaches each, so that memory stays the
	// same whatever the file's length.
	class FProfile
	{
	public:
		// Throws FUserError naming the line of the first bad row; Columns names the six values
		// and What the file ("-" is standard input, kept in an unnamed scratch file to be read again).
		// Stop turning true ends a wait for more input: the caller looks at it before using what was read.
		static FProfile Load(const std::string& Path, const std::atomic<bool>& Stop, const char* Columns = ProfileColumns, const char* What = "the profile");
		static FProfile Parse(const std::string& Text, const std::string& Name, const char* Columns = ProfileColumns);

		// Fastest when Seconds never decreases: an earlier time reads the rows again from the start.
		FMotionSample Sample(double Seconds) const;
		double Duration() const { return LastTime; }
		// The largest magnitude of each input over all rows.
		FMotionSample Peak() const { return Largest; }

		struct FRow
		{
			double Time;
			FMotionSample Pose;
		};

	private:
		FProfile(std::string InName, const char* InColumns);
		// Reads every row once, copying the text to Copy when it cannot be read again.
		void Check(std::istream& In, bool bKeepCopy);
		void Rewind() const;
		std::istream& Rows() const;

		struct FReader
		{
			int LineNumber = 0;
			// Once the header line is read: how many columns it names.
			std::optional<std::size_t> HeaderColumns;
			std::optional<double> LastTime;
		};
		std::optional<FRow> NextRow(std::istream& In, FReader& Reader) const;

		std::string Name;
		const char* Columns;
		std::unique_ptr<FInputFile> File;
		std::unique_ptr<std::iostream> Copy;
		double LastTime = 0.0;
		FMotionSample Largest;
		// Playback's place: the two rows around the last time asked.
		mutable FReader Playback;
		mutable std::optional<FRow> Before;
		mutable std::optional<FRow> After;
		mutable bool bAtFirstRow = true;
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
