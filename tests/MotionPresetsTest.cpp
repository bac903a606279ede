// The README's table of cueing presets says what the presets are.
#include "TextPatterns.h"
#include "VelomarMotion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// Reads the README into one string, finds each preset's table row by its backquoted name, and
// compares the seven numbers captured there with the fields of the parameters the preset function
// returns. Fields without a column are compared with a default-constructed parameter set, so
// changing a preset means changing its row too.
TEST(MotionPresets, TheReadmesTableIsWhatThePresetsHold)
{
	std::ifstream File(VELOMAR_README);
	// Stopping here keeps an unreadable path from showing up as a missing table row.
	ASSERT_TRUE(File) << VELOMAR_README;
	std::stringstream Text;
	Text << File.rdbuf();
	const std::string Readme = Text.str();
	const struct
	{
		// Goes into the regular expression unescaped, so it must hold no pattern characters.
		const char* Name;
		FVelomarCueingParameters Parameters;
	} Presets[] = {
		{"GentleCueing", UVelomarMotion::GentleCueing()},
		{"ModerateCueing", UVelomarMotion::ModerateCueing()},
		{"AggressiveCueing", UVelomarMotion::AggressiveCueing()},
	};
	const FVelomarCueingParameters Defaults;
	for (const auto& Preset : Presets)
	{
		// | `Name` ... | feels like | scale | force limit m/s² | wn rad/s | tilt deg/s | tilt deg/s² | rotation scale | wn rad/s |
		const std::optional<TestSupport::FGroups> Match = TestSupport::SearchFirst(Readme, std::string(R"(\| `)") + Preset.Name
			+ R"(`[^|]*\|[^|]*\| ([0-9.]+) \| ([0-9.]+) m/s² \| ([0-9.]+) rad/s \| ([0-9.]+) deg/s \| ([0-9.]+) deg/s² \| ([0-9.]+) \| ([0-9.]+) rad/s \|)");
		// The pattern spells out units and spacing, so a reformatted row fails here as well;
		// stopping avoids dereferencing an empty match.
		ASSERT_TRUE(Match) << Preset.Name << " has a row in the table";
		const FVelomarCueingParameters& P = Preset.Parameters;
		// Groups count from 1 in column order, so a new column shifts the indices after it.
		EXPECT_DOUBLE_EQ(std::stod(*(*Match)[1]), P.TranslationScale) << Preset.Name;
		EXPECT_DOUBLE_EQ(std::stod(*(*Match)[2]), P.ForceLimit) << Preset.Name;
		EXPECT_DOUBLE_EQ(std::stod(*(*Match)[3]), P.TranslationFrequency) << Preset.Name;
		EXPECT_DOUBLE_EQ(std::stod(*(*Match)[4]), P.TiltRateLimit) << Preset.Name;
		EXPECT_DOUBLE_EQ(std::stod(*(*Match)[5]), P.TiltAccelerationLimit) << Preset.Name;
		EXPECT_DOUBLE_EQ(std::stod(*(*Match)[6]), P.RotationScale) << Preset.Name;
		EXPECT_DOUBLE_EQ(std::stod(*(*Match)[7]), P.RotationFrequency) << Preset.Name;
		// The README says that the columns are all a preset changes.
		EXPECT_EQ(P.TranslationDamping, Defaults.TranslationDamping) << Preset.Name;
		EXPECT_EQ(P.ReturnFrequency, Defaults.ReturnFrequency) << Preset.Name;
		EXPECT_EQ(P.TiltFrequency, Defaults.TiltFrequency) << Preset.Name;
		EXPECT_EQ(P.TiltDamping, Defaults.TiltDamping) << Preset.Name;
		EXPECT_EQ(P.RotationDamping, Defaults.RotationDamping) << Preset.Name;
	}
}
