/*
 * Checks the motion sources: the envelope that fades a motion in and out, a sine on one axis, and
 * a profile read from CSV text or a file. Envelope and sampling are checked by passing times in
 * directly, so nothing here waits on a clock. Profile errors are compared word for word, which
 * makes the messages part of the tested behavior.
 */
#include "Motion.h"
#include "TestSupport.h"
#include "UserError.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Velomar;

TEST(Envelope, EasesInAndOutAndWhenStopped)
{
	EXPECT_DOUBLE_EQ(Envelope(0.0, 10.0, 1.0, std::nullopt), 0.0);
	EXPECT_DOUBLE_EQ(Envelope(0.5, 10.0, 1.0, std::nullopt), 0.5);
	EXPECT_DOUBLE_EQ(Envelope(5.0, 10.0, 1.0, std::nullopt), 1.0);
	// With a 10 s duration and 1 s ramps the fall starts at 9 s, so 9.5 s is halfway down.
	EXPECT_DOUBLE_EQ(Envelope(9.5, 10.0, 1.0, std::nullopt), 0.5);
	EXPECT_DOUBLE_EQ(Envelope(10.0, 10.0, 1.0, std::nullopt), 0.0);
	EXPECT_DOUBLE_EQ(Envelope(4.0, 10.0, 1.0, 4.0), 1.0) << "stopping starts the ramp down from where it is";
	EXPECT_DOUBLE_EQ(Envelope(4.5, 10.0, 1.0, 4.0), 0.5);
	EXPECT_DOUBLE_EQ(Envelope(5.0, 10.0, 1.0, 4.0), 0.0);
	// At 0.5 s the rise has only reached half, so the ramp down must start from there and not from
	// full strength.
	EXPECT_LE(Envelope(0.6, 10.0, 1.0, 0.5), Envelope(0.5, 10.0, 1.0, 0.5)) << "a stop during the ease-in never rises again";
}

TEST(Wave, DrivesOnlyItsAxis)
{
	const FWave Wave{"rotate.Y", 5.0, 1.0};
	// A quarter of the 1 s cycle is the sine's peak, so the sample equals the amplitude of 5.
	const FMotionSample Peak = Wave.Sample(0.25);
	EXPECT_DOUBLE_EQ(Peak.Rotate.Y, 5.0);
	EXPECT_DOUBLE_EQ(Peak.Rotate.X + Peak.Rotate.Z + Peak.Move.X + Peak.Move.Y + Peak.Move.Z, 0.0);
	EXPECT_TRUE(IsWaveAxis("move.Z"));
	EXPECT_FALSE(IsWaveAxis("move.W"));
}

TEST(Profile, InterpolatesBetweenRows)
{
	const FProfile Profile = FProfile::Parse("time,mx,my,mz,rx,ry,rz,brake\n0,0,0,0,0,0,0,1\n1,10,0,0,0,0,-4,0\n", "test.csv");
	EXPECT_DOUBLE_EQ(Profile.Duration(), 1.0);
	const FMotionSample Half = Profile.Sample(0.5);
	EXPECT_DOUBLE_EQ(Half.Move.X, 5.0);
	EXPECT_DOUBLE_EQ(Half.Rotate.Z, -2.0);
	// The brake is not interpolated: halfway between 1 and 0 it still holds the earlier row's
	// value. Times outside the profile take the nearest end row, as the next two checks show.
	EXPECT_EQ(Half.Brake, true);
	EXPECT_EQ(Profile.Sample(2.0).Brake, false);
	EXPECT_DOUBLE_EQ(Profile.Sample(-1.0).Move.X, 0.0);
}

TEST(Profile, NamesTheLineOfABadRow)
{
	const struct
	{
		const char* Text;
		const char* Message;
	} Cases[] = {
		{"0,1,2,3\n", "p.csv line 1: expected time, move X, Y, Z, rotate X, Y, Z and an optional brake (0 or 1), found 4 columns"},
		{"0,0,0,0,0,0,0\n1,0,x,0,0,0,0\n", "p.csv line 2: column 3 'x' is not a number"},
		{"1,0,0,0,0,0,0\n0.5,0,0,0,0,0,0\n", "p.csv line 2: time 0.5 goes back; times must not decrease"},
		{"time,a,b\n", "p.csv holds no rows of time, move X, Y, Z, rotate X, Y, Z"},
		// A decimal comma splits a number in two: 0,5 in move Z reads as two columns.
		{"time,mx,my,mz,rx,ry,rz\n0,0,0,0,0,0,0\n1,0,0,0,5,0,0,0\n",
			"p.csv line 3: 8 columns where the header has 7: write decimals with a point (0.5, not 0,5), and name a brake column in the header too"},
		{"time,mx,my,mz,rx,ry,rz,brake\n0,0,0,0,5,0,0,0,1\n", "p.csv line 2: 9 columns where the header has 8: write decimals with a point (0.5, not 0,5)"},
		{"0,0,0,0,0,0,0\n1,0,0,0,5,0,0,0,0\n",
			"p.csv line 2: 9 columns where a row has at most 8 (time, move X, Y, Z, rotate X, Y, Z and an optional brake): write decimals with a point (0.5, not 0,5)"},
		{"0,0,0,0,0,0,0,1\n1,0,0,0,0,0,0,0.5\n", "p.csv line 2: the brake (column 8) is 0 (off) or 1 (on), not '0.5'"},
		{"# brake\n0,0,0,0,0,0,0,-1\n", "p.csv line 2: the brake (column 8) is 0 (off) or 1 (on), not '-1'"},
	};
	for (const auto& Case : Cases)
	{
		try
		{
			FProfile::Parse(Case.Text, "p.csv");
			// Reached only if Parse throws nothing. An exception of another type isn't caught here
			// and fails the test too.
			ADD_FAILURE() << "accepted: " << Case.Text;
		}
		catch (const FUserError& Error)
		{
			EXPECT_STREQ(Error.what(), Case.Message);
		}
	}
}

// Windows editors start a CSV with a byte-order mark: the first row is still a row, not a header.
TEST(Profile, AByteOrderMarkCostsNoRow)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Path = (Folder.Root() / "bom.csv").string();
	// The literal is split after \xBF because a hex escape would swallow the following 0 as
	// another digit. The temporary stream closes at the end of the statement, so the rows are on
	// disk before Load opens the file.
	std::ofstream(Path, std::ios::binary) << "\xEF\xBB\xBF" "0,0,0,5,0,0,0\n2,0,0,10,0,0,0\n";
	const std::atomic<bool> NeverStopped{false};
	const FProfile Profile = FProfile::Load(Path, NeverStopped);
	EXPECT_DOUBLE_EQ(Profile.Duration(), 2.0);
	// If the mark turned the first row into a header, only the row at 2 s would be left and this
	// would read 10.
	EXPECT_DOUBLE_EQ(Profile.Sample(0.0).Move.Z, 5.0) << "the first row";
	EXPECT_DOUBLE_EQ(Profile.Sample(1.0).Move.Z, 7.5);
}
