#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velomar;

namespace
{
	FDecodedDatagram Decode(const std::string& Text)
	{
		return DecodeDatagram(std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
	}
}

TEST(WireDecoder, ReadsTheThreeKinds)
{
	const FDecodedDatagram Motion = Decode("x00128y-0256z01024u-0460v00307w00000");
	EXPECT_EQ(Motion.Kind, EDatagramKind::Motion);
	EXPECT_EQ(Motion.Axes, (std::array<int, 6>{128, -256, 1024, -460, 307, 0}));
	EXPECT_EQ(Decode("x-1024y01024z00000u-0001v00001w00999").Axes, (std::array<int, 6>{-1024, 1024, 0, -1, 1, 999}));
	EXPECT_EQ(Decode("stop").Kind, EDatagramKind::Stop);
	EXPECT_EQ(Decode("run").Kind, EDatagramKind::Run);
}

TEST(WireDecoder, RejectsEveryMalformedForm)
{
	const struct
	{
		std::string Payload;
		const char* Reason;
	} Cases[] = {
		{"", "empty datagram"},
		{"STOP", "4 bytes: a motion command has 36, a brake command is \"stop\" or \"run\""},
		{"stop\n", "5 bytes: a motion command has 36, a brake command is \"stop\" or \"run\""},
		{std::string("run\0", 4), "4 bytes: a motion command has 36, a brake command is \"stop\" or \"run\""},
		{"x00128y-0256z01024u-0460v00307w0000", "35 bytes: a motion command has 36, a brake command is \"stop\" or \"run\""},
		{"x00128y-0256z01024u-0460v00307w000000", "37 bytes: a motion command has 36, a brake command is \"stop\" or \"run\""},
		{"y00128x-0256z01024u-0460v00307w00000", "field x: expected the letter 'x', found 'y'"},
		{"X00128y-0256z01024u-0460v00307w00000", "field x: expected the letter 'x', found 'X'"},
		{"x00128y-0256z01024v-0460u00307w00000", "field u: expected the letter 'u', found 'v'"},
		{"x+0128y-0256z01024u-0460v00307w00000", "field x: the sign must be '-' or '0', found '+'"},
		{"x10128y-0256z01024u-0460v00307w00000", "field x: the sign must be '-' or '0', found '1'"},
		{"x00128y-0256z01024u-0460v00307w-0000", "field w: negative zero \"-0000\" (zero is written \"00000\")"},
		{"x01025y-0256z01024u-0460v00307w00000", "field x: 1025 is beyond full scale 1024"},
		{"x00128y-9999z01024u-0460v00307w00000", "field y: 9999 is beyond full scale 1024"},
		{"x00128y-0256z01024u-04 0v00307w00000", "field u: expected a digit, found ' '"},
		{"x00128y-0256z0102\xffu-0460v00307w00000", "field z: expected a digit, found byte 0xFF"},
		{"x00128y-0256z01024u-0460v00307w0000\n", "field w: expected a digit, found byte 0x0A"},
	};
	for (const auto& Case : Cases)
	{
		const FDecodedDatagram Decoded = Decode(Case.Payload);
		EXPECT_EQ(Decoded.Kind, EDatagramKind::Malformed) << Case.Payload;
		EXPECT_EQ(Decoded.Reason, Case.Reason) << Case.Payload;
	}
}

TEST(WireDecoder, HexDumpIsBounded)
{
	const std::vector<std::uint8_t> Stop{0x73, 0x74, 0x6F, 0x70};
	EXPECT_EQ(HexDump(Stop), "73 74 6F 70");
	const std::vector<std::uint8_t> Large(100, 0xAB);
	EXPECT_EQ(HexDump(Large, 3), "AB AB AB ... (100 bytes)");
}
