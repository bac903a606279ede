/*
 * Checks how poses become wire bytes, from the single field up to the whole command. A value is
 * clamped to its axis limit and scaled to the range -1024 to 1024, then written as a sign position
 * and four digits, and six such fields, each behind its letter, form one command. The expected
 * strings also fix the crossing of axes: X and Y trade places on the wire, for moves and for
 * rotations. Hand-worked tables cover the edges, seeded random sweeps the ground between them, and
 * the last test covers the stop and run commands.
 */
#include "PlatformCommand.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace VelomarSixAxis;

namespace
{
	// Takes the length from MotionCommandLength instead of looking for a terminator, so a stray
	// zero byte stays in the string and fails the comparison.
	std::string Text(const FMotionCommand& Command)
	{
		return std::string(reinterpret_cast<const char*>(Command.Bytes), MotionCommandLength);
	}

	constexpr double Inf = std::numeric_limits<double>::infinity();
	const double NaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(FormatAxisField, WritesSignAndFourDigits)
{
	const struct
	{
		int32 Value;
		const char* Expected;
	} Cases[] = {
		{1024, "01024"}, {1023, "01023"}, {128, "00128"}, {1, "00001"}, {0, "00000"},
		{-1, "-0001"}, {-256, "-0256"}, {-1024, "-1024"},
	};
	for (const auto& Case : Cases)
	{
		// One byte longer than a field: the '#' behind it must survive, and since the comparison
		// covers the whole array, a sixth byte written by the formatter shows up.
		uint8 Field[AxisFieldValueLength + 1] = {};
		Field[AxisFieldValueLength] = '#';
		FormatAxisField(Case.Value, Field);
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(Field), sizeof(Field)), std::string(Case.Expected) + "#")
			<< "value " << Case.Value << ": five bytes, and not one more";
	}
}

TEST(EncodeAxisValue, ClampsScalesAndTruncates)
{
	// Expected is Value / Limit * 1024 with the fraction dropped: 99.99 of 100 gives 1023.8976, so
	// 1023, where rounding would give 1024. For the huge rows, multiplying by 1024 before dividing
	// would overflow to infinity.
	const struct
	{
		double Value;
		double Limit;
		int32 Expected;
		const char* Why;
	} Cases[] = {
		{100.0, 100.0, 1024, "at the limit"},
		{-100.0, 100.0, -1024, "at the negated limit"},
		{99.99, 100.0, 1023, "truncated, not rounded"},
		{-99.99, 100.0, -1023, "truncated toward zero"},
		{250.0, 100.0, 1024, "beyond the limit"},
		{-250.0, 100.0, -1024, "beyond the negated limit"},
		{Inf, 100.0, 1024, "+infinity"},
		{-Inf, 100.0, -1024, "-infinity"},
		{0.0, 100.0, 0, "zero"},
		{-0.0, 100.0, 0, "negative zero"},
		{-0.05, 100.0, 0, "-0.512 truncates to zero"},
		{0.09765625, 100.0, 1, "smallest positive step"},
		{-0.09765625, 100.0, -1, "smallest negative step"},
		{12.5, 100.0, 128, "worked example x"},
		{-4.5, 10.0, -460, "worked example u"},
		{3.0, 10.0, 307, "worked example v"},
		{0.01, 20.0, 0, "worked example w"},
		// NaN is no position: the axis stays neutral.
		{NaN, 100.0, 0, "NaN input"},
		{-NaN, 100.0, 0, "NaN with the sign bit set"},
		// Without a positive, finite, normal limit there is no full scale: the axis stays neutral.
		{10.0, 0.0, 0, "zero limit"},
		{0.0, 0.0, 0, "zero over zero"},
		{10.0, NaN, 0, "NaN limit"},
		{10.0, Inf, 0, "infinite limit"},
		{Inf, Inf, 0, "infinite value and limit"},
		{1e308, 1e307, 1024, "huge value and limit do not overflow"},
		{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 1024, "largest double"},
		{std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min(), 0, "denormal limit"},
		{1.0, std::numeric_limits<double>::min(), 1024, "smallest normal limit"},
		{1.0, -100.0, 0, "negative limit"},
		{-std::numeric_limits<double>::denorm_min(), 1.0, 0, "denormal value"},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(EncodeAxisValue(Case.Value, Case.Limit), Case.Expected) << Case.Why << ": " << Case.Value << " of " << Case.Limit;
	}
}

TEST(EncodeAxisValue, DividingFirstGivesTheSameValuesAsMultiplyingFirst)
{
	// A fixed seed, so a failing sample comes back on the next run.
	std::mt19937_64 Random(20261218);
	std::uniform_real_distribution<double> Limits(1e-3, 1e4);
	for (int Sample = 0; Sample < 200000; ++Sample)
	{
		const double Limit = Limits(Random);
		// Reaches half as far again as the limit on both sides, so about a third of the samples
		// need the clamp.
		const double Value = std::uniform_real_distribution<double>(-1.5 * Limit, 1.5 * Limit)(Random);
		const double Clamped = std::fmax(std::fmin(Value, Limit), -Limit);
		// Multiplying first is fine as a reference here, because limits of at most 1e4 keep the
		// product far from overflow.
		const int32 Reference = static_cast<int32>(Clamped * 1024.0 / Limit);
		ASSERT_EQ(EncodeAxisValue(Value, Limit), Reference) << Value << " of " << Limit;
	}
}

TEST(BuildMotionCommand, WorkedExample)
{
	// Y of the move, 12.5 of 100, leads as x00128; X, -25 of 100, follows as y-0256; Z, 60 of 50,
	// is clamped to 1024. The last field is 0.01 of 20, or 0.512, which truncates to zero.
	const FMotionCommand Command = BuildMotionCommand(FVector(-25, 12.5, 60), FVector(3, -4.5, 0.01), FVector(100, 100, 50), FVector(10, 10, 20));
	EXPECT_EQ(Text(Command), "x00128y-0256z01024u-0460v00307w00000");
}

TEST(BuildMotionCommand, MapsEachInputComponentToOneField)
{
	// Equal limits leave the mapping as the only thing that can differ: 10 of 100 is 102.4, so 102
	// in whichever field the component lands. The full-scale rows show that no sign flips on the
	// way.
	const FVector Limits(100, 100, 100);
	const FVector Zero = FVector::ZeroVector;
	const struct
	{
		FVector Move;
		FVector Rotate;
		const char* Expected;
	} Cases[] = {
		{FVector(10, 0, 0), Zero, "x00000y00102z00000u00000v00000w00000"},
		{FVector(0, 10, 0), Zero, "x00102y00000z00000u00000v00000w00000"},
		{FVector(0, 0, 10), Zero, "x00000y00000z00102u00000v00000w00000"},
		{Zero, FVector(10, 0, 0), "x00000y00000z00000u00000v00102w00000"},
		{Zero, FVector(0, 10, 0), "x00000y00000z00000u00102v00000w00000"},
		{Zero, FVector(0, 0, 10), "x00000y00000z00000u00000v00000w00102"},
		{FVector(-100, 100, -100), Zero, "x01024y-1024z-1024u00000v00000w00000"},
		{Zero, FVector(-100, 100, -100), "x00000y00000z00000u01024v-1024w-1024"},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(Text(BuildMotionCommand(Case.Move, Case.Rotate, Limits, Limits)), Case.Expected);
	}
}

TEST(BuildMotionCommand, UsesEachAxisOwnLimit)
{
	// A limit belongs to the input component, not to the field's position: x is Y's 10 of 40, so
	// 256, and y is X's 10 of 20, so 512. The zero limit on the last rotation leaves w neutral
	// without disturbing its neighbours.
	const FMotionCommand Command = BuildMotionCommand(FVector(10, 10, 10), FVector(10, 10, 10), FVector(20, 40, 80), FVector(10, 1000, 0));
	EXPECT_EQ(Text(Command), "x00256y00512z00128u00010v01024w00000");
}

TEST(BuildMotionCommand, EveryCommandKeepsTheLayout)
{
	std::mt19937_64 Random(7);
	std::uniform_real_distribution<double> Any(-300.0, 300.0);
	const double Specials[] = {0.0, -0.0, NaN, Inf, -Inf, 1e-320, 1e308};
	for (int Sample = 0; Sample < 2000; ++Sample)
	{
		// Every fifth pick is a special value. As 5 and 7 share no factor, each argument position
		// meets all seven specials within 35 samples, limits included.
		const auto Pick = [&](int Index) { return (Sample + Index) % 5 == 0 ? Specials[(Sample + Index) % 7] : Any(Random); };
		const std::string Command = Text(BuildMotionCommand(FVector(Pick(0), Pick(1), Pick(2)), FVector(Pick(3), Pick(4), Pick(5)),
			FVector(Pick(6), 100, Pick(7)), FVector(10, Pick(8), 20)));
		// Text always cuts MotionCommandLength bytes, so this pins that constant to six fields of
		// six characters.
		ASSERT_EQ(Command.size(), 36u) << Command;
		for (int Field = 0; Field < 6; ++Field)
		{
			const std::string Part = Command.substr(static_cast<std::size_t>(Field) * 6, 6);
			ASSERT_EQ(Part[0], "xyzuvw"[Field]) << Command;
			ASSERT_TRUE(Part[1] == '-' || Part[1] == '0') << Command;
			// A small negative value that truncates to zero must be written as 00000, so that
			// neutral has one spelling only.
			ASSERT_NE(Part.substr(1), "-0000") << Command;
			ASSERT_LE(std::stoi(Part.substr(2)), 1024) << Command;
		}
	}
}

TEST(StopCommand, GivesTheBytesWithoutTerminator)
{
	const FStopCommand Stop = StopCommand(true);
	const FStopCommand Run = StopCommand(false);
	// Count sets the string's length, so a terminator counted in by mistake would make it longer
	// than the literal and fail.
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stop.Data), static_cast<std::size_t>(Stop.Count)), "stop");
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Run.Data), static_cast<std::size_t>(Run.Count)), "run");
}
