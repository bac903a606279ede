/*
 * Answers what motion to send at a given time, from a sine wave or from rows of text, and how much
 * of it the envelope lets through. Load and Parse both build an FProfile by running Check, which
 * reads every row once and then rewinds. Sample afterwards moves a window of two rows, Before and
 * After, through the same text. NextRow does the parsing in both passes, with its place held in an
 * FReader. Sample is const yet moves that window, so threads must not share a profile without a
 * lock.
 */
#include "Motion.h"

#include "InputFile.h"
#include "NumberText.h"
#include "UserError.h"
#include "UserText.h"

#include <fmt/format.h>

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
			// An empty cell in the middle is kept, but one after a last comma is not: "1,2," gives
			// two cells.
			while (std::getline(Stream, Cell, ','))
			{
				Cells.push_back(Cell);
			}
			return Cells;
		}

		// A row's columns: time, the six values, then the brake at this index, which is optional.
		constexpr std::size_t BrakeColumn = 7;

		// No more columns than the header names, nor than a row has.
		void CheckColumnCount(const std::size_t Count, const std::optional<std::size_t> HeaderColumns, const char* Columns, const std::string& Where)
		{
			// A spreadsheet that writes a decimal comma splits each such number in two.
			constexpr const char* DecimalPoint = "write decimals with a point (0.5, not 0,5)";
			// Comes before the general maximum because it is stricter: under a header of seven
			// names, one 0,5 makes eight columns, which the next check would let through as a row
			// with a brake.
			if (HeaderColumns && Count > *HeaderColumns)
			{
				throw FUserError(fmt::format("{}: {} columns where the header has {}: {}{}", Where, Count, *HeaderColumns, DecimalPoint,
					*HeaderColumns == BrakeColumn ? ", and name a brake column in the header too" : ""));
			}
			if (Count > BrakeColumn + 1)
			{
				throw FUserError(fmt::format("{}: {} columns where a row has at most {} ({} and an optional brake): {}", Where, Count, BrakeColumn + 1,
					Columns, DecimalPoint));
			}
			if (Count < BrakeColumn)
			{
				throw FUserError(fmt::format("{}: expected {} and an optional brake (0 or 1), found {} columns", Where, Columns, Count));
			}
		}
	}

	double SmoothStep(double Fraction)
	{
		// Clamping lets callers pass times outside the ramp. Inside it, 0.25 gives 0.0625 * 2.5 =
		// 0.156, a slow start.
		const double Clamped = std::clamp(Fraction, 0.0, 1.0);
		return Clamped * Clamped * (3.0 - 2.0 * Clamped);
	}

	FMotionSample FWave::Peak() const
	{
		// The amplitude may be negative, which flips the wave but not how far it reaches.
		return OnAxis(Axis, std::fabs(Amplitude));
	}

	bool IsWaveAxis(const std::string& Axis)
	{
		return FindGameInput(Axis) < GameInputs.size();
	}

	FMotionSample FWave::Sample(double Seconds) const
	{
		// Starts at 0 when Seconds is 0. An amplitude of 40 at 0.5 Hz reaches 40 at 0.5 s.
		return OnAxis(Axis, Amplitude * std::sin(2.0 * std::numbers::pi * FrequencyHz * Seconds));
	}

	FMotionSample OnAxis(const std::string& Axis, double Value)
	{
		std::array<double, 6> Values{};
		const std::size_t Input = FindGameInput(Axis);
		// An unknown name gives a sample of zeros rather than an error; IsWaveAxis is the test to
		// make first.
		if (Input < Values.size())
		{
			Values[Input] = Value;
		}
		const FGamePose Pose = FromComponents(Values);
		return FMotionSample{Pose.Move, Pose.Rotate, std::nullopt};
	}

	FProfile::FProfile(std::string InName, const char* InColumns)
		: Name(std::move(InName))
		, Columns(InColumns)
	{
	}

	FProfile FProfile::Load(const std::string& Path, const std::atomic<bool>& Stop, const char* Columns, const char* What)
	{
		FProfile Profile(Path, Columns);
		Profile.File = std::make_unique<FInputFile>(Path, What, Stop);
		const bool bStandardInput = Path == "-";
		// Standard input cannot be wound back, and playback needs a second read.
		if (bStandardInput)
		{
			Profile.Copy = OpenScratchFile(std::string(What) + " from standard input");
		}
		// Must come before the rows are read: the mark would stick to the first cell, and a first
		// row that does not parse as a number is taken for a header.
		SkipByteOrderMark(Profile.File->Stream());
		Profile.Check(Profile.File->Stream(), bStandardInput);
		return Profile;
	}

	FProfile FProfile::Parse(const std::string& Text, const std::string& Name, const char* Columns)
	{
		FProfile Profile(Name, Columns);
		Profile.Copy = std::make_unique<std::stringstream>(Text);
		Profile.Check(*Profile.Copy, false);
		return Profile;
	}

	std::optional<FProfile::FRow> FProfile::NextRow(std::istream& In, FReader& Reader) const
	{
		std::string Line;
		while (std::getline(In, Line))
		{
			// Counts blank, comment and header lines as well, so a message names the line an
			// editor shows.
			++Reader.LineNumber;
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
			if (!Reader.HeaderColumns && !Reader.LastTime && !Cells.empty() && !ParseNumber(Cells[0]))
			{
				Reader.HeaderColumns = Cells.size();
				continue;
			}
			const std::string Where = Name + " line " + std::to_string(Reader.LineNumber);
			CheckColumnCount(Cells.size(), Reader.HeaderColumns, Columns, Where);
			double Values[BrakeColumn + 1] = {};
			for (std::size_t Index = 0; Index < Cells.size(); ++Index)
			{
				const std::optional<double> Value = ParseNumber(Cells[Index]);
				if (!Value)
				{
					throw FUserError(Where + ": column " + std::to_string(Index + 1) + " '" + Printable(Cells[Index]) + "' is not a number");
				}
				Values[Index] = *Value;
			}
			// Equal times pass: two rows at one time make a jump.
			if (Reader.LastTime && Values[0] < *Reader.LastTime)
			{
				throw FUserError(Where + ": time " + Cells[0] + " goes back; times must not decrease");
			}
			Reader.LastTime = Values[0];
			FRow Row{Values[0], {{Values[1], Values[2], Values[3]}, {Values[4], Values[5], Values[6]}, std::nullopt}};
			if (Cells.size() > BrakeColumn)
			{
				// Anything else is a typo or a value from another column, not a brake half on.
				if (Values[BrakeColumn] != 0.0 && Values[BrakeColumn] != 1.0)
				{
					throw FUserError(fmt::format("{}: the brake (column {}) is 0 (off) or 1 (on), not '{}'", Where, BrakeColumn + 1, Printable(Cells[BrakeColumn])));
				}
				// With no eighth column the brake stays unset, which is different from off.
				Row.Pose.Brake = Values[BrakeColumn] == 1.0;
			}
			return Row;
		}
		return std::nullopt;
	}

	void FProfile::Check(std::istream& In, const bool bKeepCopy)
	{
		const auto Widen = [](FVector3& Peak, const FVector3& V) {
			Peak = {std::max(Peak.X, std::fabs(V.X)), std::max(Peak.Y, std::fabs(V.Y)), std::max(Peak.Z, std::fabs(V.Z))};
		};
		FReader Reader;
		bool bAnyRow = false;
		// A copy keeps the lines as read, blank and comment lines too, so line numbers hold.
		std::string Line;
		std::istringstream LineStream;
		while (true)
		{
			std::optional<FRow> Row;
			// When copying, each line is written out first and then parsed through a stream of its
			// own. There an empty result means a blank, comment or header line, so the loop goes
			// on; when reading directly it means the end. Reader lives outside the loop so that
			// line numbers, header and last time carry over.
			if (bKeepCopy)
			{
				if (!std::getline(In, Line))
				{
					break;
				}
				*Copy << Line << '\n';
				// The previous line left the stream at its end, and without clearing that state
				// nothing more could be read.
				LineStream.clear();
				LineStream.str(Line + '\n');
				Row = NextRow(LineStream, Reader);
				if (!Row)
				{
					continue;
				}
			}
			else if (!(Row = NextRow(In, Reader)))
			{
				break;
			}
			bAnyRow = true;
			LastTime = Row->Time;
			Widen(Largest.Move, Row->Pose.Move);
			Widen(Largest.Rotate, Row->Pose.Rotate);
		}
		if (In.bad() || (bKeepCopy && !Copy->good()))
		{
			throw FUserError(Name + " could not be read to its end");
		}
		if (!bAnyRow)
		{
			throw FUserError(Name + " holds no rows of " + Columns);
		}
		Rewind();
	}

	std::istream& FProfile::Rows() const
	{
		// Copy is set for standard input and for parsed text, and then takes the place of the
		// file.
		return Copy ? static_cast<std::istream&>(*Copy) : File->Stream();
	}

	void FProfile::Rewind() const
	{
		std::istream& In = Rows();
		// Reading to the end leaves the stream failed, and seekg does nothing until that is
		// cleared.
		In.clear();
		In.seekg(0);
		SkipByteOrderMark(In);
		Playback = FReader();
		// Check has found at least one row, so Before is filled; After stays empty for a profile
		// of a single row.
		Before = NextRow(In, Playback);
		After = NextRow(In, Playback);
		bAtFirstRow = true;
	}

	FMotionSample FProfile::Sample(double Seconds) const
	{
		// At the first row there is nothing earlier to go back to, so times before it do not cause
		// a new read on every call.
		if (Seconds < Before->Time && !bAtFirstRow)
		{
			Rewind();
		}
		// Equality moves on too, so at a jump the later row wins: with values 0 and 10 both at 1.0
		// s, asking for 1.0 gives 10.
		while (After && After->Time <= Seconds)
		{
			Before = After;
			bAtFirstRow = false;
			try
			{
				After = NextRow(Rows(), Playback);
			}
			catch (const FUserError&)
			{
				// Only a file changed since it was checked reads differently now: the rows end here.
				After.reset();
			}
		}
		// The first row's pose holds before its time and the last row's after the end.
		if (!After || Seconds <= Before->Time)
		{
			return Before->Pose;
		}
		const double Span = After->Time - Before->Time;
		const double Fraction = Span > 0.0 ? (Seconds - Before->Time) / Span : 0.0;
		// For rows of 10 at 2 s and 20 at 4 s, 3 s gives 15. The brake cannot be blended, so it
		// keeps the earlier row's state until the next is reached.
		return FMotionSample{Lerp(Before->Pose.Move, After->Pose.Move, Fraction), Lerp(Before->Pose.Rotate, After->Pose.Rotate, Fraction),
			Before->Pose.Brake};
	}

	double Envelope(double Seconds, double Duration, double Ease, std::optional<double> StopAt)
	{
		if (StopAt && Seconds >= *StopAt)
		{
			// From where the motion stood when stopped, straight down to neutral.
			const double Remaining = Ease > 0.0 ? 1.0 - SmoothStep((Seconds - *StopAt) / Ease) : 0.0;
			// Called again without StopAt, so it goes one level deep. With a Duration of 10 and an
			// Ease of 2, a stop at 1 s finds the ramp at 0.5; at 2 s half of that remains, 0.25,
			// and from 3 s on it is 0.
			return Envelope(*StopAt, Duration, Ease, std::nullopt) * Remaining;
		}
		if (Ease <= 0.0)
		{
			return Seconds < Duration ? 1.0 : 0.0;
		}
		// The smaller ramp wins, so a motion shorter than two eases does not reach 1: a Duration
		// of 2 with an Ease of 2 peaks at 0.5, at 1 s.
		return std::min(SmoothStep(Seconds / Ease), SmoothStep((Duration - Seconds) / Ease));
	}

	FMotionSample Scaled(const FMotionSample& Sample, double Factor)
	{
		// The brake is on or off, so it passes through unscaled.
		return FMotionSample{Times(Sample.Move, Factor), Times(Sample.Rotate, Factor), Sample.Brake};
	}
}
