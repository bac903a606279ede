// The Wireshark dissector against the monitor's decoder: a capture written here, read by the
// real tshark with the dissector loaded, field by field.
#include "GameAxes.h"
#include "TestSupport.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace Velomar;

namespace
{
	void Put16(std::string& Out, unsigned Value)
	{
		Out += static_cast<char>((Value >> 8) & 0xFF);
		Out += static_cast<char>(Value & 0xFF);
	}

	void PutLittle32(std::ofstream& Out, std::uint32_t Value)
	{
		for (int Byte = 0; Byte < 4; ++Byte)
		{
			Out.put(static_cast<char>((Value >> (8 * Byte)) & 0xFF));
		}
	}

	// A pcap file of Ethernet frames, one UDP datagram from 127.0.0.1:40000 to 127.0.0.1:11000 each.
	void WriteCapture(const std::string& Path, const std::vector<std::string>& Payloads)
	{
		std::ofstream Out(Path, std::ios::binary);
		for (const std::uint32_t Word : {0xa1b2c3d4u, 0x00040002u, 0u, 0u, 65535u, 1u})
		{
			PutLittle32(Out, Word);
		}
		std::uint32_t Second = 0;
		for (const std::string& Payload : Payloads)
		{
			std::string Udp;
			Put16(Udp, 40000);
			Put16(Udp, 11000);
			Put16(Udp, static_cast<unsigned>(8 + Payload.size()));
			Put16(Udp, 0);
			Udp += Payload;
			std::string Ip = {0x45, 0};
			Put16(Ip, static_cast<unsigned>(20 + Udp.size()));
			Ip += std::string{0, 1, 0, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
			std::string Frame(12, '\0');
			Frame += std::string{0x08, 0x00};
			Frame += Ip;
			Frame += Udp;
			for (const std::uint32_t Word : {Second++, 0u, static_cast<std::uint32_t>(Frame.size()), static_cast<std::uint32_t>(Frame.size())})
			{
				PutLittle32(Out, Word);
			}
			Out << Frame;
		}
	}

	std::vector<std::string> Tshark(const std::string& Capture, const std::string& Fields, const std::string& Preference)
	{
		const std::string Command = std::string(VELOMAR_TSHARK) + " -r " + Capture + " -X lua_script:" + VELOMAR_DISSECTOR + " " + Preference
			+ " -T fields -E separator=/t -E occurrence=f" + Fields + " 2>/dev/null";
		std::vector<std::string> Lines;
		if (FILE* const Pipe = ::popen(Command.c_str(), "r"))
		{
			char Buffer[4096];
			while (std::fgets(Buffer, sizeof(Buffer), Pipe) != nullptr)
			{
				std::string Line(Buffer);
				Line.erase(Line.find_last_not_of('\n') + 1);
				Lines.push_back(Line);
			}
			::pclose(Pipe);
		}
		return Lines;
	}

	std::vector<std::string> Split(const std::string& Line)
	{
		std::vector<std::string> Cells;
		std::stringstream Stream(Line);
		for (std::string Cell; std::getline(Stream, Cell, '\t');)
		{
			Cells.push_back(Cell);
		}
		Cells.resize(14);
		return Cells;
	}
}

TEST(WiresharkDissector, ReadsEveryCommandAndMalformedClassAsTheMonitorDoes)
{
	// Every kind, and every way the decoder knows a datagram to be malformed.
	const std::vector<std::string> Payloads = {
		"stop",
		"run",
		"x00128y-0256z01024u-0460v00307w00000",
		"x-1024y01024z-0512u01024v-1024w00512",
		"hello",
		std::string(37, 'x'),
		"q00128y-0256z01024u-0460v00307w00000",
		std::string("\x01") + "00128y-0256z01024u-0460v00307w00000",
		"x+0128y-0256z01024u-0460v00307w00000",
		"x00128y-02a6z01024u-0460v00307w00000",
		"x00128y-0256z01025u-0460v00307w00000",
		"x00128y-0256z01024u-0460v00307w-0000",
		"STOP",
	};
	const TestSupport::FScopedProjectDir Folder;
	const std::string Capture = (Folder.Root() / "session.pcap").string();
	WriteCapture(Capture, Payloads);
	std::string Fields = " -e velomar.kind -e velomar.reason -e velomar.brake_light";
	for (const char Letter : AxisLetters)
	{
		Fields += std::string(" -e velomar.") + Letter;
	}
	for (const FGameInput& Input : GameInputs)
	{
		std::string Name(Input.Name);
		Name.replace(Name.find('.'), 1, "_");
		Name.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(Name.back())));
		Fields += " -e velomar." + Name;
	}
	const std::vector<std::string> Lines = Tshark(Capture, Fields, "-o velomar.limits:100,80,50,10,12,20");
	ASSERT_EQ(Lines.size(), Payloads.size()) << "tshark read the capture with the dissector";
	const FGameLimits Limits{{100, 80, 50}, {10, 12, 20}};
	for (std::size_t Index = 0; Index < Payloads.size(); ++Index)
	{
		const std::vector<std::string> Cells = Split(Lines[Index]);
		const TestSupport::FBytes Bytes = TestSupport::BytesOf(Payloads[Index]);
		const FDecodedDatagram Decoded = DecodeDatagram(Bytes);
		const std::string Context = "datagram " + std::to_string(Index) + " '" + Payloads[Index] + "'";
		EXPECT_EQ(Cells[0], KindName(Decoded.Kind)) << Context;
		EXPECT_EQ(Cells[1], Decoded.Reason) << Context;
		EXPECT_EQ(Cells[2], Decoded.Kind == EDatagramKind::Stop ? "1" : Decoded.Kind == EDatagramKind::Run ? "0" : "") << Context;
		const FGamePose Pose = ToGamePose(Decoded.Axes, Limits);
		const std::array<double, 6> Game = Components(Pose.Move, Pose.Rotate);
		for (std::size_t Field = 0; Field < 6; ++Field)
		{
			EXPECT_EQ(Cells[3 + Field], Decoded.Kind == EDatagramKind::Motion ? std::to_string(Decoded.Axes[Field]) : "") << Context;
			if (Decoded.Kind == EDatagramKind::Motion)
			{
				EXPECT_NEAR(std::stod(Cells[9 + Field]), Game[Field], 1e-9) << Context << ", " << GameInputs[Field].Name;
			}
		}
	}
}

TEST(WiresharkDissector, GameUnitsOnlyWithTheLimitsAndOnEveryPortAsked)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Capture = (Folder.Root() / "motion.pcap").string();
	WriteCapture(Capture, {"x00128y-0256z01024u-0460v00307w00000"});
	EXPECT_EQ(Tshark(Capture, " -e velomar.x -e velomar.move_y", ""), (std::vector<std::string>{"128\t"})) << "no limits: the raw value alone";
	EXPECT_EQ(Tshark(Capture, " -e velomar.kind", "-o velomar.ports:9999"), (std::vector<std::string>{""})) << "port 11000 no longer asked";
	EXPECT_EQ(Tshark(Capture, " -e velomar.kind", "-o velomar.ports:9999,11000"), (std::vector<std::string>{"motion"}));
}
