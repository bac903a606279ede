// The objective motion cueing test against what it measures worked out another way: the
// filters' transfer functions from the parameters alone, the dry run's own poses fitted with
// a sine, and directions worked by hand in the senses of SetSendData's pins.
#include "CuePresets.h"
#include "DriveApp.h"
#include "MotionRun.h"
#include "Omct.h"
#include "RiderForce.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace Velomar;

namespace
{
	constexpr double Pi = std::numbers::pi;
	constexpr double G = 9.80665;
	// The cue's filter rate and its output's lag behind the tick.
	constexpr double FilterRate = 500.0;
	constexpr double LagSeconds = 0.002;

	// How far apart two phases are, in degrees, whole turns aside.
	double PhaseApart(double A, double B)
	{
		const double Apart = std::fmod(std::fabs(A - B), 360.0);
		return std::min(Apart, 360.0 - Apart);
	}

	double Degrees(std::complex<double> Value)
	{
		return std::arg(Value) * 180.0 / Pi;
	}

	const FOmctRow& RowOf(const std::vector<FOmctRow>& Rows, std::string_view Test, double Frequency)
	{
		for (const FOmctRow& Row : Rows)
		{
			if (Row.Test->Name == Test && Row.Frequency == Frequency)
			{
				return Row;
			}
		}
		throw std::runtime_error("no row " + std::string(Test));
	}

	struct FNamedPreset
	{
		const char* Name;
		FVelomarCueingParameters Parameters;
	};

	std::vector<FNamedPreset> AllPresets()
	{
		return {{"gentle", CueingPreset("gentle")}, {"moderate", CueingPreset("moderate")}, {"aggressive", CueingPreset("aggressive")}};
	}

	std::vector<FOmctRow> CueAlone(const FVelomarCueingParameters& Parameters)
	{
		FOmctSetup Setup;
		Setup.Cueing = Parameters;
		Setup.bCueOnly = true;
		return RunOmct(Setup);
	}

	// A folder of its own, gone at the end.
	class FScratch
	{
	public:
		FScratch() : Path(std::filesystem::temp_directory_path() / ("velomar-omct-" + std::to_string(::getpid()))) { std::filesystem::create_directories(Path); }
		~FScratch() { std::filesystem::remove_all(Path); }
		FScratch(const FScratch&) = delete;
		FScratch& operator=(const FScratch&) = delete;
		std::string File(const std::string& Name) const { return (Path / Name).string(); }

	private:
		std::filesystem::path Path;
	};

	int Drive(const std::vector<std::string>& Args, std::string& Output)
	{
		std::vector<const char*> Argv{"velomar-drive"};
		for (const std::string& Arg : Args)
		{
			Argv.push_back(Arg.c_str());
		}
		std::istringstream In;
		std::ostringstream Out;
		std::ostringstream Err;
		const std::atomic<bool> Stop{false};
		const int Code = DriveMain(static_cast<int>(Argv.size()), Argv.data(), In, Out, Err, Stop, false);
		Output = Out.str() + Err.str();
		return Code;
	}
}

// By hand, from the parameters alone: the rotation channel is the scale times
// s / (s^2 + 2 z w s + w^2) on the rate, the heave channel the scale times
// s / (s + wr) / (s^2 + 2 z w s + w^2) on the force, each made discrete by the bilinear transform
// at 500 Hz, where the analog s stands at j 1000 tan(W / 1000), and 2 ms behind. Against the
// vehicle's angle, a rate's filter is times jW; the rider's heave force is the position's second
// derivative, times -W^2.
TEST(Omct, DirectRotationAndHeaveFollowTheFiltersTransferFunctionsOnEveryPreset)
{
	for (const FNamedPreset& Preset : AllPresets())
	{
		const FVelomarCueingParameters& P = Preset.Parameters;
		const auto Rotation = [&P](double W, std::complex<double> S) {
			return P.RotationScale * S / (S * S + 2.0 * P.RotationDamping * P.RotationFrequency * S + P.RotationFrequency * P.RotationFrequency)
				* std::complex<double>(0.0, W);
		};
		const auto Heave = [&P](double W, std::complex<double> S) {
			return P.TranslationScale * S / (S + P.ReturnFrequency)
				/ (S * S + 2.0 * P.TranslationDamping * P.TranslationFrequency * S + P.TranslationFrequency * P.TranslationFrequency) * (-W * W);
		};
		const struct
		{
			std::string_view Test;
			std::function<std::complex<double>(double, std::complex<double>)> Expected;
		} Cases[] = {{"pitch_rate_to_pitch", Rotation}, {"roll_rate_to_roll", Rotation}, {"yaw_rate_to_yaw", Rotation}, {"heave_to_heave", Heave}};
		FOmctSetup Setup;
		Setup.Cueing = P;
		Setup.bCueOnly = true;
		ApplyLimits(Setup.Limits);
		for (const auto& Case : Cases)
		{
			const FOmctTest& Test = *std::find_if(OmctTests.begin(), OmctTests.end(), [&](const FOmctTest& Known) { return Known.Name == Case.Test; });
			const std::vector<FOmctRow> Rows = RunOmctTest(Setup, Test);
			for (const double W : OmctFrequencies)
			{
				const std::complex<double> S(0.0, 2.0 * FilterRate * std::tan(W / (2.0 * FilterRate)));
				const std::complex<double> Expected = Case.Expected(W, S) * std::exp(std::complex<double>(0.0, -W * LagSeconds));
				const FOmctRow& Row = RowOf(Rows, Test.Name, W);
				const std::string Where = std::string(Preset.Name) + " " + std::string(Test.Name) + " at " + std::to_string(W) + " rad/s";
				EXPECT_NEAR(Row.Gain / std::abs(Expected), 1.0, 0.01) << Where;
				EXPECT_LE(PhaseApart(Row.PhaseDegrees, Degrees(Expected)), 1.0) << Where << ": " << Row.PhaseDegrees << " against " << Degrees(Expected);
			}
		}
	}
}

// Directions by hand, in the pin's senses, far from each filter's corner where its response is
// its gain alone (moderate: scale 0.5):
// - a pitch-up rate gives a pitch-up angle (rotate.Y, front up) at 15.85 rad/s: 0.5, 0 deg
//   (the rotation high-pass passes it whole, 2 ms and the filter's own tail behind);
// - a roll to the right gives rotate.X up on the left, the vehicle's roll: 0.5, 0 deg; a yaw
//   to the right turns rotate.Z right: 0.5, 0 deg;
// - heave at 15.85 rad/s: up is up, 0.5, 0 deg;
// - a forward specific force (speeding up) raises the front at 0.1 rad/s, so that gravity
//   presses the rider into the backrest: 0.5 m/s^2 through the tilt, asin(0.05 / g) = 0.2921
//   deg per 0.1 m/s^2, 2.921 deg per m/s^2, 0 deg (braking: the nose goes down);
// - a force to the right lowers the left side: rotate.X at 180 deg, 2.921 deg per m/s^2;
// - pitching up tilts gravity forward in the seat: 0.5 g sin(1 deg) = 0.0856 m/s^2 per degree
//   at 15.85 rad/s, 0 deg; rolling right (left side up) tilts it to the left: 0.0856, 180 deg;
// - a surge force at 0.1 rad/s is felt through the tilt: 0.5, 0 deg.
TEST(Omct, DirectionsAreThePinsSensesWorkedByHand)
{
	const std::vector<FOmctRow> Rows = CueAlone(CueingPreset("moderate"));
	const struct
	{
		const char* Test;
		double Frequency;
		double Gain;
		double Phase;
		// The high-pass's own tail at 15.85 rad/s is a few degrees.
		double PhaseTolerance;
	} Cases[] = {
		{"pitch_rate_to_pitch", 15.85, 0.5, 0.0, 8.0},
		{"roll_rate_to_roll", 15.85, 0.5, 0.0, 8.0},
		{"yaw_rate_to_yaw", 15.85, 0.5, 0.0, 8.0},
		{"heave_to_heave", 15.85, 0.5, 0.0, 20.0},
		{"surge_to_pitch", 0.1, 2.921, 0.0, 5.0},
		{"sway_to_roll", 0.1, 2.921, 180.0, 5.0},
		{"pitch_rate_to_surge", 15.85, 0.0856, 0.0, 8.0},
		{"roll_rate_to_sway", 15.85, 0.0856, 180.0, 8.0},
		{"surge_to_surge", 0.1, 0.5, 0.0, 5.0},
		{"sway_to_sway", 0.1, 0.5, 0.0, 5.0},
	};
	for (const auto& Case : Cases)
	{
		const FOmctRow& Row = RowOf(Rows, Case.Test, Case.Frequency);
		EXPECT_NEAR(Row.Gain, Case.Gain, 0.05 * Case.Gain) << Case.Test;
		EXPECT_LE(PhaseApart(Row.PhaseDegrees, Case.Phase), Case.PhaseTolerance) << Case.Test << ": " << Row.PhaseDegrees;
	}
}

// The rider's specific force from three poses, by hand (g = 9.80665; poses a tick of 0.1 s apart):
TEST(Omct, TheRidersForceIsGravityThroughTheTiltAndTheSeatsAcceleration)
{
	const auto Pose = [](double MoveX, double MoveY, double MoveZ, double RotateX, double RotateY, double RotateZ) {
		FPose Result;
		Result.Move = FVector(MoveX, MoveY, MoveZ);
		Result.Rotate = FVector(RotateX, RotateY, RotateZ);
		return Result;
	};
	const struct
	{
		const char* What;
		FPose Before;
		FPose At;
		FPose After;
		FRiderForce Expected;
	} Cases[] = {
		{"at rest: gravity up through the seat", Pose(0, 0, 0, 0, 0, 0), Pose(0, 0, 0, 0, 0, 0), Pose(0, 0, 0, 0, 0, 0), {0.0, 0.0, G}},
		// 30 deg front up: g sin 30 forward, g cos 30 up.
		{"front up", Pose(0, 0, 0, 0, 30, 0), Pose(0, 0, 0, 0, 30, 0), Pose(0, 0, 0, 0, 30, 0), {G / 2, 0.0, G * std::sqrt(3.0) / 2}},
		// Left side 30 deg down: the seat pushes to the right.
		{"left side down", Pose(0, 0, 0, -30, 0, 0), Pose(0, 0, 0, -30, 0, 0), Pose(0, 0, 0, -30, 0, 0), {0.0, G / 2, G * std::sqrt(3.0) / 2}},
		// move.X 0, -10, -40 mm (forward, faster): 20 mm / 0.01 s^2 = 2 m/s^2 forward.
		{"forward, faster", Pose(0, 0, 0, 0, 0, 0), Pose(-10, 0, 0, 0, 0, 0), Pose(-40, 0, 0, 0, 0, 0), {2.0, 0.0, G}},
		// move.Y 0, 10, 40 mm (to the left, faster): 2 m/s^2 to the left.
		{"left, faster", Pose(0, 0, 0, 0, 0, 0), Pose(0, 10, 0, 0, 0, 0), Pose(0, 40, 0, 0, 0, 0), {0.0, -2.0, G}},
		// move.Z 0, 30, 40 mm (going up, slowing): 2 m/s^2 down, less of gravity in the seat.
		{"up, slowing", Pose(0, 0, 0, 0, 0, 0), Pose(0, 0, 30, 0, 0, 0), Pose(0, 0, 40, 0, 0, 0), {0.0, 0.0, G - 2.0}},
		// Turned 90 deg right, the base speeding forward: the seat's left gets the push.
		{"turned right, forward", Pose(0, 0, 0, 0, 0, 90), Pose(-10, 0, 0, 0, 0, 90), Pose(-40, 0, 0, 0, 0, 90), {0.0, -2.0, G}},
	};
	for (const auto& Case : Cases)
	{
		const FRiderForce Force = RiderForceAt(Case.Before, Case.At, Case.After, 0.1);
		EXPECT_NEAR(Force.Forward, Case.Expected.Forward, 1e-9) << Case.What;
		EXPECT_NEAR(Force.Right, Case.Expected.Right, 1e-9) << Case.What;
		EXPECT_NEAR(Force.Up, Case.Expected.Up, 1e-9) << Case.What;
	}
}

// The force and cross tests against the dry run of a recording this test writes, read from the
// poses the guard sent: each axis fitted with a sine over the periods the test fits, the
// rider's force the seat's acceleration (W^2 times the position's fundamental, against its
// sign for move.X and move.Y, which point backward and left) plus gravity through the tilt
// (g times the angle in radians: front up forward, left side down to the right).
TEST(Omct, ForceAndCrossTestsMatchASineFitOfTheDryRun)
{
	const FScratch Scratch;
	std::string Output;
	const std::string Csv = Scratch.File("omct.csv");
	ASSERT_EQ(Drive({"omct", "--preset", "moderate", "--csv", Csv}, Output), 0) << Output;
	std::ifstream CsvFile(Csv);
	std::string Header;
	std::getline(CsvFile, Header);
	EXPECT_EQ(Header, "test,frequency_rad_s,input_amplitude,input_unit,gain,phase_deg,guard_limited");
	struct FCsvRow
	{
		std::string Test;
		double Frequency;
		double Amplitude;
		double Gain;
		double Phase;
	};
	std::vector<FCsvRow> Rows;
	for (std::string Line; std::getline(CsvFile, Line);)
	{
		std::istringstream Fields(Line);
		std::vector<std::string> Cells;
		for (std::string Cell; std::getline(Fields, Cell, ',');)
		{
			Cells.push_back(Cell);
		}
		ASSERT_EQ(Cells.size(), 7u) << Line;
		Rows.push_back({Cells[0], std::stod(Cells[1]), std::stod(Cells[2]), std::stod(Cells[4]), std::stod(Cells[5])});
	}
	ASSERT_EQ(Rows.size(), 120u);

	// Recording columns: force forward, right, up, roll, pitch, yaw rate.
	const struct
	{
		const char* Test;
		int Column;
		bool bRate;
		// What the rider gets: from move.X, move.Y or nothing (-1), and rotate.Y or rotate.X.
		int Move;
		double MoveSign;
		int Rotate;
		double RotateSign;
		bool bAngle; // the rotation itself, not the force it tilts in
	} Cases[] = {
		{"surge_to_surge", 0, false, 0, -1.0, 4, 1.0, false},
		{"sway_to_sway", 1, false, 1, -1.0, 3, -1.0, false},
		{"pitch_rate_to_surge", 4, true, 0, -1.0, 4, 1.0, false},
		{"roll_rate_to_sway", 3, true, 1, -1.0, 3, -1.0, false},
		{"surge_to_pitch", 0, false, -1, 0.0, 4, 1.0, true},
		{"sway_to_roll", 1, false, -1, 0.0, 3, 1.0, true},
	};
	for (const auto& Case : Cases)
	{
		for (const double W : {0.398, 1.585, 6.31})
		{
			const auto Row = std::find_if(Rows.begin(), Rows.end(), [&](const FCsvRow& R) { return R.Test == Case.Test && R.Frequency == W; });
			ASSERT_NE(Row, Rows.end());
			const double Period = 2.0 * Pi / W;
			const double FitFrom = OmctSkipped(W) * Period;
			const double FitTo = FitFrom + 2.0 * Period;
			const std::string Recording = Scratch.File("sine.csv");
			{
				std::ofstream File(Recording);
				File << "time_s,force_forward,force_right,force_up,roll_rate_deg_s,pitch_rate_deg_s,yaw_rate_deg_s\n";
				for (int Step = 0; Step * 0.01 <= FitTo + 0.05; ++Step)
				{
					double Values[6] = {0.0, 0.0, G, 0.0, 0.0, 0.0};
					Values[Case.Column] += Row->Amplitude * std::sin(W * Step * 0.01);
					File << Step * 0.01;
					for (const double Value : Values)
					{
						File << "," << Value;
					}
					File << "\n";
				}
			}
			const std::string Poses = Scratch.File("poses.csv");
			ASSERT_EQ(Drive({"cue", Recording, "--limits", "100,100,50,10,10,20", "--rate", "100", "--dry-run", Poses}, Output), 0) << Output;
			// Least squares of a + b sin + c cos on each column over the fitted periods.
			std::ifstream PoseFile(Poses);
			std::string Line;
			std::getline(PoseFile, Line);
			double Normal[3][3] = {};
			double Right[2][3] = {};
			for (; std::getline(PoseFile, Line);)
			{
				double Cells[7];
				std::istringstream Fields(Line);
				for (double& Cell : Cells)
				{
					std::string Text;
					std::getline(Fields, Text, ',');
					Cell = std::stod(Text);
				}
				if (Cells[0] < FitFrom || Cells[0] >= FitTo)
				{
					continue;
				}
				const double Basis[3] = {1.0, std::sin(W * Cells[0]), std::cos(W * Cells[0])};
				const double Values[2] = {Case.Move >= 0 ? Cells[1 + Case.Move] : 0.0, Cells[1 + Case.Rotate]};
				for (int I = 0; I < 3; ++I)
				{
					for (int J = 0; J < 3; ++J)
					{
						Normal[I][J] += Basis[I] * Basis[J];
					}
					for (int V = 0; V < 2; ++V)
					{
						Right[V][I] += Basis[I] * Values[V];
					}
				}
			}
			// Over whole periods sin and cos are near orthogonal to each other and to 1; solved
			// exactly all the same, by Cramer's rule.
			const auto Det = [](const double (&M)[3][3]) {
				return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0])
					+ M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
			};
			const auto Phasor = [&](int V) {
				double Coefficients[3];
				for (int Unknown = 0; Unknown < 3; ++Unknown)
				{
					double M[3][3];
					for (int I = 0; I < 3; ++I)
					{
						for (int J = 0; J < 3; ++J)
						{
							M[I][J] = J == Unknown ? Right[V][I] : Normal[I][J];
						}
					}
					Coefficients[Unknown] = Det(M) / Det(Normal);
				}
				return std::complex<double>(Coefficients[1], Coefficients[2]);
			};
			const std::complex<double> Move = Phasor(0) / 1000.0; // m
			const std::complex<double> Rotate = Phasor(1);		  // deg
			const std::complex<double> Felt =
				Case.bAngle ? Case.RotateSign * Rotate : Case.MoveSign * (-W * W) * Move + Case.RotateSign * G * Rotate * Pi / 180.0;
			// A rate's reference is the vehicle's angle, A / W a quarter period behind.
			const std::complex<double> Input = Case.bRate ? std::polar(Row->Amplitude / W, -Pi / 2) : std::complex<double>(Row->Amplitude, 0.0);
			const std::complex<double> Response = Felt / Input;
			const std::string Where = std::string(Case.Test) + " at " + std::to_string(W) + " rad/s";
			EXPECT_NEAR(Row->Gain / std::abs(Response), 1.0, 0.03) << Where << ": " << Row->Gain << " against " << std::abs(Response);
			EXPECT_LE(PhaseApart(Row->Phase, Degrees(Response)), 3.0) << Where << ": " << Row->Phase << " against " << Degrees(Response);
		}
	}
}

// The README's table of each preset at 1 rad/s is what the test measures, cue and guard on the
// common rig at the default amplitudes: each gain within its printed digits, each phase within
// half a degree. A row names the tests that share its figures; a cell with a phase for each.
TEST(Omct, TheReadmesTableAtOneRadianPerSecondIsWhatTheTestMeasures)
{
	std::ifstream File(VELOMAR_README);
	ASSERT_TRUE(File) << VELOMAR_README;
	std::vector<std::string> Lines;
	for (std::string Line; std::getline(File, Line);)
	{
		Lines.push_back(Line);
	}
	const auto Header = std::find(Lines.begin(), Lines.end(), "| Test | `GentleCueing` | `ModerateCueing` | `AggressiveCueing` |");
	ASSERT_NE(Header, Lines.end()) << "the README has the table";
	const char* const Presets[] = {"gentle", "moderate", "aggressive"};
	std::vector<std::vector<FOmctRow>> Measured;
	for (const char* Preset : Presets)
	{
		FOmctSetup Setup;
		Setup.Cueing = CueingPreset(Preset);
		Measured.push_back(RunOmct(Setup));
	}
	std::size_t Checked = 0;
	for (auto Line = Header + 2; Line != Lines.end() && Line->starts_with("|"); ++Line)
	{
		std::vector<std::string> Cells;
		std::istringstream Row(Line->substr(1));
		for (std::string Cell; std::getline(Row, Cell, '|');)
		{
			Cells.push_back(Cell);
		}
		ASSERT_EQ(Cells.size(), 4u) << *Line;
		std::vector<std::string> Tests;
		for (std::size_t At = Cells[0].find('`'); At != std::string::npos; At = Cells[0].find('`', Cells[0].find('`', At + 1) + 1))
		{
			Tests.push_back(Cells[0].substr(At + 1, Cells[0].find('`', At + 1) - At - 1));
		}
		for (std::size_t Preset = 0; Preset < 3; ++Preset)
		{
			const std::string& Cell = Cells[Preset + 1];
			const std::string Angle = "∠";
			const double Gain = std::stod(Cell);
			std::vector<double> Phases;
			for (std::size_t At = Cell.find(Angle); At != std::string::npos; At = Cell.find(Angle, At + 1))
			{
				// The README writes a minus as U+2212.
				std::string Number = Cell.substr(At + Angle.size());
				const std::size_t Minus = Number.find("−");
				Number = Minus != std::string::npos ? "-" + Number.substr(Minus + std::string("−").size()) : Number;
				Phases.push_back(std::stod(Number));
			}
			ASSERT_TRUE(Phases.size() == 1 || Phases.size() == Tests.size()) << *Line;
			const std::string Printed = Cell.substr(Cell.find_first_not_of(' '), Cell.find(' ', Cell.find_first_not_of(' ')) - Cell.find_first_not_of(' '));
			const std::size_t Point = Printed.find('.');
			const double LastDigit = std::pow(10.0, -static_cast<double>(Printed.size() - Point - 1));
			for (std::size_t Test = 0; Test < Tests.size(); ++Test)
			{
				const FOmctRow& Row = RowOf(Measured[Preset], Tests[Test], 1.0);
				EXPECT_NEAR(Row.Gain, Gain, LastDigit / 2 + 1e-9) << Presets[Preset] << " " << Tests[Test];
				EXPECT_NEAR(Row.PhaseDegrees, Phases[Phases.size() == 1 ? 0 : Test], 0.5) << Presets[Preset] << " " << Tests[Test];
				EXPECT_FALSE(Row.bGuardLimited) << Presets[Preset] << " " << Tests[Test];
				++Checked;
			}
		}
	}
	EXPECT_EQ(Checked, 30u) << "every test of every preset";
}
