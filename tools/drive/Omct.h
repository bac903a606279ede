// The objective motion cueing test: the plug-in's own cue (and guard) driven with a sine on one
// input at a time, and the fundamental of what reaches the rider read back as gain and phase,
// test by test and frequency by frequency, in process, sending nothing.
#pragma once

#include "GameAxes.h"
#include "VelomarCueingParameters.h"
#include "VelomarGuardParameters.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Velomar
{
	// rad/s: a third of a decade apart, as flight simulators are tested.
	inline constexpr std::array<double, 12> OmctFrequencies{0.1, 0.158, 0.251, 0.398, 0.631, 1.0, 1.585, 2.512, 3.981, 6.31, 10.0, 15.85};

	// What reaches the rider, in the senses of SetSendData's pins.
	enum class EOmctOutput
	{
		Pitch, // rotate.Y, deg, front up
		Roll,  // rotate.X, deg, left side up (the vehicle's roll to the right)
		Yaw,   // rotate.Z, deg, turning right
		Surge, // the rider's specific force forward, m/s^2
		Sway,  // to the right, m/s^2
		Heave, // up, less gravity, m/s^2
	};

	struct FOmctTest
	{
		std::string_view Name;
		// The recording's input the sine drives (RecordingInputs: force forward, right, up,
		// roll, pitch, yaw rate).
		std::size_t Input;
		EOmctOutput Output;
		// The sine's default amplitude, in the input's unit: well within the limits and the
		// guard's speeds on every preset, though the tilt's rate limit makes its channel's
		// figures depend on the amplitude above about 1 rad/s.
		double Amplitude;
		std::string_view Unit;
		// Where the channel passes its input, a high-pass's high frequencies or the tilt's low
		// ones, and the phase the rider's response has there: the phases are unwrapped from
		// there, within half a turn of it.
		bool bPassesHigh;
		double PassPhase;
	};

	// A rate drives its angle: gain and phase are against the vehicle's angle (the rate's
	// integral), so that a rotation's gain is rider's degrees over the vehicle's degrees.
	// Rolling right (rotate.X, left side up) tilts gravity to the rider's left, and a force to
	// the right is cued by lowering the left side: those two pass half a turn round.
	inline constexpr std::array<FOmctTest, 10> OmctTests{{
		{"pitch_rate_to_pitch", 4, EOmctOutput::Pitch, 5.0, "deg/s", true, 0.0},
		{"roll_rate_to_roll", 3, EOmctOutput::Roll, 5.0, "deg/s", true, 0.0},
		{"yaw_rate_to_yaw", 5, EOmctOutput::Yaw, 5.0, "deg/s", true, 0.0},
		{"surge_to_surge", 0, EOmctOutput::Surge, 0.1, "m/s^2", false, 0.0},
		{"sway_to_sway", 1, EOmctOutput::Sway, 0.1, "m/s^2", false, 0.0},
		{"heave_to_heave", 2, EOmctOutput::Heave, 0.1, "m/s^2", true, 0.0},
		{"pitch_rate_to_surge", 4, EOmctOutput::Surge, 5.0, "deg/s", true, 0.0},
		{"roll_rate_to_sway", 3, EOmctOutput::Sway, 5.0, "deg/s", true, 180.0},
		{"surge_to_pitch", 0, EOmctOutput::Pitch, 0.1, "m/s^2", false, 0.0},
		{"sway_to_roll", 1, EOmctOutput::Roll, 0.1, "m/s^2", false, 180.0},
	}};

	// Each sine is stepped through the cue and the guard OmctTickRate times a second (the cue's
	// filters run at their own 500 Hz within), first for the transient to die away (the guard's
	// ease in, the filters' start): SettleSeconds or SkippedPeriods, whichever is longer, in
	// whole periods; then FittedPeriods are fitted with a sine and an offset by least squares.
	// At 100 Hz the rider's force, from the poses' second differences, and the input, moved
	// across each tick in a line, each come within 0.3 % of the continuous at 15.85 rad/s.
	inline constexpr double OmctTickRate = 100.0;
	inline constexpr double OmctSettleSeconds = 15.0;
	inline constexpr int OmctSkippedPeriods = 2;
	inline constexpr int OmctFittedPeriods = 2;

	struct FOmctSetup
	{
		FVelomarCueingParameters Cueing;
		FGameLimits Limits = CommonRigLimits;
		FVelomarGuardParameters Guard;
		bool bCueOnly = false;
		double AmplitudeScale = 1.0;
	};

	struct FOmctRow
	{
		const FOmctTest* Test = nullptr;
		double Frequency = 0.0;
		double Amplitude = 0.0;
		double Gain = 0.0;
		// Degrees, positive ahead of the vehicle, unwrapped along the frequencies from the test's
		// passband.
		double PhaseDegrees = 0.0;
		// The guard held the cue back during the fitted periods (HeldBack.h).
		bool bGuardLimited = false;
	};

	// The whole periods skipped before the fit at Frequency (rad/s).
	int OmctSkipped(double Frequency);

	// Every test at every frequency, in OmctTests' order; sets the plug-in's limits to the setup's.
	std::vector<FOmctRow> RunOmct(const FOmctSetup& Setup);
	// One test at every frequency, the plug-in's limits set already.
	std::vector<FOmctRow> RunOmctTest(const FOmctSetup& Setup, const FOmctTest& Test);

	inline constexpr const char* OmctCsvHeader = "test,frequency_rad_s,input_amplitude,input_unit,gain,phase_deg,guard_limited";
	std::string OmctCsv(const std::vector<FOmctRow>& Rows);
}
