#include "Motion.h"

#include "InputFile.h"
#include "UdpReceiver.h"
#include "UserText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace Velomar
{
	namespace
	{
		FVector3 Lerp(const FVector3& A, const FVector3& B, double Fraction)
		{
			return {A.X + (B.X - A.X) * Fraction, A.Y + (B.Y - A.Y) * Fraction, A.Z + (B.Z - A.Z) * Fraction};
		}

		FVector3 Times(const FVector3& V, double Factor)
		{
			return {V.X * Factor, V.Y * Factor, V.Z * Factor};
		}

		std::vector<std::string> SplitCsv(const std::string& Line)
		{
			std::vector<std::string> Cells;
			std::stringstream Stream(Line);
			std::string Cell;
			while (std::getline(Stream, Cell, ','))
			{
				Cells.push_back(Cell);
			}
			return Cells;
		}
	}

	double SmoothStep(double Fraction)
	{
		const double Clamped = std::clamp(Fraction, 0.0, 1.0);
		return Clamped * Clamped * (3.0 - 2.0 * Clamped);
	}

	FMotionSample FWave::Peak() const
	{
		return OnAxis(Axis, std::fabs(Amplitude));
	}

	FMotionSample FProfile::Peak() const
	{
		FMotionSample Out;
		const auto Widen = [](FVector3& Peak, const FVector3& V) {
			Peak = {std::max(Peak.X, std::fabs(V.X)), std::max(Peak.Y, std::fabs(V.Y)), std::max(Peak.Z, std::fabs(V.Z))};
		};
		for (const FRow& Row : Rows)
		{
			Widen(Out.Move, Row.Pose.Move);
			Widen(Out.Rotate, Row.Pose.Rotate);
		}
		return Out;
	}

	bool IsWaveAxis(const std::string& Axis)
	{
		return FindGameInput(Axis) < GameInputs.size();
	}

	FMotionSample FWave::Sample(double Seconds) const
	{
		return OnAxis(Axis, Amplitude * std::sin(2.0 * std::numbers::pi * FrequencyHz * Seconds));
	}

	FMotionSample OnAxis(const std::string& Axis, double Value)
	{
		std::array<double, 6> Values{};
		const std::size_t Input = FindGameInput(Axis);
		if (Input < Values.size())
		{
			Values[Input] = Value;
		}
		const FGamePose Pose = FromComponents(Values);
		return FMotionSample{Pose.Move, Pose.Rotate, std::nullopt};
	}

	FProfile FProfile::Load(const std::string& Path, const char* Columns, const char* What)
	{
		FInputFile File(Path, What);
		SkipByteOrderMark(File.Stream());
		std::stringstream Text;
		Text << File.Stream().rdbuf();
		return Parse(Text.str(), Path, Columns);
	}

	FProfile FProfile::Parse(const std::string& Text, const std::string& Name, const char* Columns)
	{
		FProfile Profile;
		bool bHeaderSeen = false;
		std::stringstream Stream(Text);
		std::string Line;
		for (int LineNumber = 1; std::getline(Stream, Line); ++LineNumber)
		{
			if (!Line.empty() && Line.back() == '\r')
			{
				Line.pop_back();
			}
			const std::vector<std::string> Cells = SplitCsv(Line);
			if (Line.empty() || Line[0] == '#')
			{
				continue;
			}
			// One header line, before the first row.
			if (!bHeaderSeen && Profile.Rows.empty() && !Cells.empty() && !ParseNumber(Cells[0]))
			{
				bHeaderSeen = true;
				continue;
			}
			const std::string Where = Name + " line " + std::to_string(LineNumber);
			if (Cells.size() != 7 && Cells.size() != 8)
			{
				throw FUserError(Where + ": expected " + Columns + " and an optional brake (0 or 1), found "
					+ std::to_string(Cells.size()) + " columns");
			}
			double Values[8] = {};
			for (std::size_t Index = 0; Index < Cells.size(); ++Index)
			{
				const std::optional<double> Value = ParseNumber(Cells[Index]);
				if (!Value)
				{
					throw FUserError(Where + ": column " + std::to_string(Index + 1) + " '" + Cells[Index] + "' is not a number");
				}
				Values[Index] = *Value;
			}
			if (!Profile.Rows.empty() && Values[0] < Profile.Rows.back().Time)
			{
				throw FUserError(Where + ": time " + Cells[0] + " goes back; times must not decrease");
			}
			FRow Row{Values[0], {{Values[1], Values[2], Values[3]}, {Values[4], Values[5], Values[6]}, std::nullopt}};
			if (Cells.size() == 8)
			{
				Row.Pose.Brake = Values[7] != 0.0;
			}
			Profile.Rows.push_back(Row);
		}
		if (Profile.Rows.empty())
		{
			throw FUserError(Name + " holds no rows of " + Columns);
		}
		return Profile;
	}

	FMotionSample FProfile::Sample(double Seconds) const
	{
		const auto After = std::upper_bound(Rows.begin(), Rows.end(), Seconds, [](double Time, const FRow& Row) { return Time < Row.Time; });
		if (After == Rows.begin())
		{
			return Rows.front().Pose;
		}
		if (After == Rows.end())
		{
			return Rows.back().Pose;
		}
		const FRow& Before = *(After - 1);
		const double Span = After->Time - Before.Time;
		const double Fraction = Span > 0.0 ? (Seconds - Before.Time) / Span : 0.0;
		return FMotionSample{Lerp(Before.Pose.Move, After->Pose.Move, Fraction), Lerp(Before.Pose.Rotate, After->Pose.Rotate, Fraction),
			Before.Pose.Brake};
	}

	double Envelope(double Seconds, double Duration, double Ease, std::optional<double> StopAt)
	{
		if (StopAt && Seconds >= *StopAt)
		{
			// From where the motion stood when stopped, straight down to neutral.
			const double Remaining = Ease > 0.0 ? 1.0 - SmoothStep((Seconds - *StopAt) / Ease) : 0.0;
			return Envelope(*StopAt, Duration, Ease, std::nullopt) * Remaining;
		}
		if (Ease <= 0.0)
		{
			return Seconds < Duration ? 1.0 : 0.0;
		}
		return std::min(SmoothStep(Seconds / Ease), SmoothStep((Duration - Seconds) / Ease));
	}

	FMotionSample Scaled(const FMotionSample& Sample, double Factor)
	{
		return FMotionSample{Times(Sample.Move, Factor), Times(Sample.Rotate, Factor), Sample.Brake};
	}
}
