// The Wireshark dissector against the monitor's decoder: a capture written here, read by the
// real tshark with the dissector loaded, field by field.
#include "GameAxes.h"
#include "TestSupport.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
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

	std::string UdpPacket(const std::string& Payload)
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
		return Ip + Udp;
	}

	// Frames as a pcap file of Ethernet, each cut to SnapBytes when that is shorter.
	void WriteFrames(const std::string& Path, const std::vector<std::string>& Packets, std::size_t SnapBytes = 65535)
	{
		std::ofstream Out(Path, std::ios::binary);
		for (const std::uint32_t Word : {0xa1b2c3d4u, 0x00040002u, 0u, 0u, static_cast<std::uint32_t>(SnapBytes), 1u})
		{
			PutLittle32(Out, Word);
		}
		std::uint32_t Second = 0;
		for (const std::string& Packet : Packets)
		{
			std::string Frame(12, '\0');
			Frame += std::string{0x08, 0x00};
			Frame += Packet;
			const std::size_t Kept = std::min(Frame.size(), SnapBytes);
			for (const std::uint32_t Word : {Second++, 0u, static_cast<std::uint32_t>(Kept), static_cast<std::uint32_t>(Frame.size())})
			{
				PutLittle32(Out, Word);
			}
			Out << Frame.substr(0, Kept);
		}
	}

	// A pcap file of Ethernet frames, one UDP datagram from 127.0.0.1:40000 to 127.0.0.1:11000 each.
	void WriteCapture(const std::string& Path, const std::vector<std::string>& Payloads)
	{
		std::vector<std::string> Packets;
		Packets.reserve(Payloads.size());
		for (const std::string& Payload : Payloads)
		{
			Packets.push_back(UdpPacket(Payload));
		}
		WriteFrames(Path, Packets);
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
	EXPECT_EQ(Tshark(Capture, " -e velomar.kind", "-o velomar.ports:9999"), (std::vector<std::string>{"motion"})) << "port 11000 beside those asked";
	// The limits as the monitor's --limits takes them, or no game units at all; limits that are
	// set but not six numbers get a note on each motion command, naming the preference and its
	// form, and a brake command, which no limits decode, gets none.
	const std::string BrakeToo = (Folder.Root() / "brake.pcap").string();
	WriteCapture(BrakeToo, {"x00128y-0256z01024u-0460v00307w00000", "stop"});
	const struct
	{
		const char* Limits;
		const char* MoveY;
		bool bNoted;
	} Cases[] = {
		{"100,80,50,10,12,20", "10", false},
		{" +100 ,80,50,10,12,20", "10", false},
		{"0x64,80,50,10,12,20", "", true},
		{"100,,80,50,10,12", "", true},
		{"100,80,50,10,12,20,", "", true},
		{"1e400,80,50,10,12,20", "", true},
		{"inf,80,50,10,12,20", "", true},
		{"100,80,50,10,12", "", true},
		{"", "", false},
	};
	for (const auto& Case : Cases)
	{
		const std::string Preference = std::string("-o \"velomar.limits:") + Case.Limits + "\"";
		const std::string Note = Case.bNoted ? std::string("the Limits preference (velomar.limits) '") + Case.Limits
				+ "' is not six numbers PX,PY,PZ,RX,RY,RZ (mm, deg), for example 100,100,50,10,10,20: the game's axes are not shown"
											 : "";
		EXPECT_EQ(Tshark(BrakeToo, " -e velomar.kind -e velomar.move_y -e _ws.expert.message", Preference),
			(std::vector<std::string>{std::string("motion\t") + Case.MoveY + "\t" + Note, "stop\t\t"}))
			<< "limits '" << Case.Limits << "'";
	}
}

// A capture cut by its snap length is marked truncated, not malformed; a command quoted back
// inside an ICMP error is marked as such and is no command; a malformed field's reason points
// at the byte that is wrong.
TEST(WiresharkDissector, TruncatedQuotedAndTheBytesAReasonIsAbout)
{
	const TestSupport::FScopedProjectDir Folder;
	const std::string Command = "x00128y-0256z01024u-0460v00307w00000";
	const std::string Cut = (Folder.Root() / "cut.pcap").string();
	// Ethernet 14, IP 20, UDP 8, then 18 of the 36 bytes.
	WriteFrames(Cut, {UdpPacket(Command)}, 14 + 20 + 8 + 18);
	EXPECT_EQ(Tshark(Cut, " -e velomar.kind -e velomar.truncated -e velomar.reason", ""),
		(std::vector<std::string>{"truncated\t18 of 36 bytes captured; not decoded\t"}));

	// ICMP port unreachable from the controller's host, quoting the datagram it could not deliver.
	std::string Icmp = {3, 3, 0, 0, 0, 0, 0, 0};
	Icmp += UdpPacket(Command);
	std::string Ip = {0x45, 0};
	Put16(Ip, static_cast<unsigned>(20 + Icmp.size()));
	Ip += std::string{0, 2, 0, 0, 64, 1, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
	const std::string Quoted = (Folder.Root() / "quoted.pcap").string();
	WriteFrames(Quoted, {UdpPacket(Command), Ip + Icmp});
	EXPECT_EQ(Tshark(Quoted, " -e velomar.kind -e velomar.quoted", ""), (std::vector<std::string>{"motion\t", "\t1"}))
		<< "the command once, the quoted copy marked and not decoded";

	const std::string Bad = (Folder.Root() / "bad.pcap").string();
	WriteCapture(Bad, {"x00128y-02a6z01024u-0460v00307w00000"});
	const std::string PdmlCommand = std::string(VELOMAR_TSHARK) + " -r " + Bad + " -X lua_script:" + VELOMAR_DISSECTOR + " -T pdml 2>/dev/null";
	std::string Pdml;
	if (FILE* const Pipe = ::popen(PdmlCommand.c_str(), "r"))
	{
		char Buffer[4096];
		for (std::size_t Read; (Read = std::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0;)
		{
			Pdml.append(Buffer, Read);
		}
		::pclose(Pipe);
	}
	const std::size_t Reason = Pdml.find("<field name=\"velomar.reason\"");
	ASSERT_NE(Reason, std::string::npos) << Pdml.substr(0, 2000);
	const std::string Line = Pdml.substr(Reason, Pdml.find('\n', Reason) - Reason);
	// The 'a' is byte 10 of the payload: 14 + 20 + 8 + 10 into the frame, one byte long.
	EXPECT_NE(Line.find("pos=\"52\""), std::string::npos) << Line;
	EXPECT_NE(Line.find("size=\"1\""), std::string::npos) << Line;
}
