/*
 * Checks how ReadIPConfig and ParseIPConfig turn RemoteIP and RemotePort lines into an address and
 * a port. The fixture holds a project directory; a test first writes a file under its Content
 * folder, then reads it back by its name relative to that folder. The grammar table runs each row
 * through the file and again from the same bytes in memory, so both routes must agree. Later tests
 * cover names that cannot be opened, subfolders, and non-ASCII names, including that of the
 * project folder itself.
 */
#include "IPConfigFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "StandIn/ProjectDir.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using VelomarSixAxis::FIPConfigValues;
using VelomarSixAxis::ReadIPConfig;

namespace
{
	struct FConfigCase
	{
		const char* Why;
		std::string Contents;
		std::string ExpectedIP;
		// Needs 64 bits, as some rows expect ports that an int32 cannot hold.
		int64 ExpectedPort;
	};

	class IPConfigFileTest : public ::testing::Test
	{
	protected:
		// Each call reuses the name UDP.txt, so a row relies on the write replacing the previous
		// row's contents.
		FIPConfigValues ReadContents(const std::string& Contents)
		{
			Project.WriteContentFile("UDP.txt", Contents);
			return ReadIPConfig(TEXT("UDP.txt"));
		}

		TestSupport::FScopedProjectDir Project;
	};
}

TEST_F(IPConfigFileTest, LineGrammar)
{
	// An address or port that no line sets is expected as empty or 0. 4294978296 is 2^32 + 11000,
	// so a 32-bit wrap would show as the believable port 11000. The NUL row passes its length, 31,
	// because a string built from the bare literal would end at the NUL after 12 characters;
	// recount it when that text changes.
	const FConfigCase Cases[] = {
		{"both keys", "RemoteIP:192.168.1.101\nRemotePort:11000\n", "192.168.1.101", 11000},
		{"keys in any case", "remoteip:10.0.0.1\nREMOTEPORT:7000\n", "10.0.0.1", 7000},
		{"mixed case", "ReMoTeIp:10.0.0.2\nrEmOtEpOrT:7001", "10.0.0.2", 7001},
		{"only the address", "RemoteIP:10.0.0.3\n", "10.0.0.3", 0},
		{"only the port", "RemotePort:9000\n", "", 9000},
		{"extra colon piece ignored", "RemoteIP:192.168.1.101:11000\n", "192.168.1.101", 0},
		{"equals sign is no key", "RemoteIP=192.168.1.101\nRemotePort=11000\n", "", 0},
		{"space before the colon", "RemoteIP :192.168.1.101\nRemotePort :11000\n", "", 0},
		{"space after the colon stays in the address", "RemoteIP: 192.168.1.101\n", " 192.168.1.101", 0},
		{"space after the colon is skipped by the port", "RemotePort: 11000\n", "", 11000},
		{"port with trailing letters", "RemotePort:11000abc\n", "", 11000},
		{"port without digits", "RemotePort:abc\n", "", 0},
		{"negative port", "RemotePort:-1\n", "", -1},
		{"port with plus sign", "RemotePort:+42\n", "", 42},
		{"port with tab", "RemotePort:\t77\n", "", 77},
		{"a port beyond int32 is kept whole, not wrapped", "RemotePort:4294978296\n", "", 4294978296},
		{"a port below int32 is kept whole", "RemotePort:-99999999999\n", "", -99999999999},
		{"a port beyond int64 saturates", "RemotePort:99999999999999999999\n", "", INT64_MAX},
		{"port above 65535 passes unchecked", "RemotePort:70000\n", "", 70000},
		{"last line wins", "RemoteIP:1.1.1.1\nRemoteIP:2.2.2.2\nRemotePort:1\nRemotePort:2\n", "2.2.2.2", 2},
		{"empty value clears the address", "RemoteIP:1.1.1.1\nRemoteIP:\n", "", 0},
		{"port without digits clears the port", "RemotePort:5\nRemotePort:\n", "", 0},
		{"key alone is ignored", "RemoteIP:1.1.1.1\nRemoteIP\nRemotePort:5\nRemotePort\n", "1.1.1.1", 5},
		{"blank lines change nothing", "\n\nRemoteIP:1.1.1.1\n\nRemotePort:5\n\n\n\n", "1.1.1.1", 5},
		{"CR LF line ends", "RemoteIP:1.1.1.1\r\nRemotePort:5\r\n", "1.1.1.1", 5},
		{"no final line end", "RemotePort:5\nRemoteIP:1.1.1.1", "1.1.1.1", 5},
		{"a CR that ends the file without a LF stays", "RemoteIP:1.1.1.1\r", "1.1.1.1\r", 0},
		{"byte-order mark hides the first key", "\xEF\xBB\xBFRemoteIP:1.1.1.1\nRemotePort:5\n", "", 5},
		{"other keys and sections ignored", "[MyUDP]\nRemoteHost:x\n; RemoteIP:9.9.9.9\nRemotePort:5\n", "", 5},
		{"NUL ends the line's text", std::string("RemoteIP:1.1\0.1.1\nRemotePort:5\n", 31), "1.1", 5},
		{"the line is read as UTF-8", "RemoteIP:1.1.1.\xC3\xA9\n", "1.1.1.\xC3\xA9", 0},
		{"a byte that is no UTF-8 shows as '?'", "RemoteIP:1.1.1.\xE9\n", "1.1.1.?", 0},
		{"empty file", "", "", 0},
	};
	for (const FConfigCase& Case : Cases)
	{
		// From the file, and from the same bytes in memory.
		const FIPConfigValues Read = ReadContents(Case.Contents);
		const FIPConfigValues Parsed =
			VelomarSixAxis::ParseIPConfig(reinterpret_cast<const uint8*>(Case.Contents.data()), static_cast<int64>(Case.Contents.size()));
		// The pairs hold pointers to both results, and the second member tells a failure message
		// which route went wrong.
		for (const auto& [Values, From] : {std::pair{&Read, " (file)"}, std::pair{&Parsed, " (bytes)"}})
		{
			EXPECT_EQ(TestSupport::ToUtf8(Values->RemoteIP), Case.ExpectedIP) << Case.Why << From;
			EXPECT_EQ(Values->RemotePort, Case.ExpectedPort) << Case.Why << From;
		}
	}
}

TEST_F(IPConfigFileTest, UnopenableFilesReadAsEmpty)
{
	// Also creates Folder, so the row that names it meets a real directory. Port 5 inside would
	// give away a file that was read after all, since the rows expect 0.
	Project.WriteContentFile("Folder/Inner.txt", "RemotePort:5\n");
	Project.WriteContentFile("Locked.txt", "RemotePort:5\n");
	::chmod((Project.Root() / "Content" / "Locked.txt").c_str(), 0);
	const bool bRoot = ::geteuid() == 0;

	const struct
	{
		const TCHAR* IPConfig;
		const char* Why;
	} Cases[] = {{TEXT("Missing.txt"), "missing file"}, {TEXT(""), "empty name names the Content folder"},
		{TEXT("Folder"), "a folder"}, {TEXT("Locked.txt"), "no read permission"}};
	for (const auto& Case : Cases)
	{
		// The row is picked by its label, so rewording "no read permission" in the table must be
		// matched here.
		if (bRoot && std::string(Case.Why) == "no read permission")
		{
			continue; // root reads any file
		}
		const FIPConfigValues Values = ReadIPConfig(Case.IPConfig);
		EXPECT_TRUE(Values.RemoteIP.IsEmpty()) << Case.Why;
		EXPECT_EQ(Values.RemotePort, 0) << Case.Why;
	}
}

TEST_F(IPConfigFileTest, SubfoldersAndNonAsciiNamesOpen)
{
	Project.WriteContentFile("Rig/UDP.txt", "RemotePort:1\n");
	// The name is spelled as UTF-8 bytes here and as code points in the read below; both are the
	// same name. Ports 1 and 2 tell which file was opened.
	Project.WriteContentFile("\xE5\xB9\xB3\xE5\x8F\xB0/\xE9\x85\x8D\xE7\xBD\xAE.txt", "RemotePort:2\n");
	EXPECT_EQ(ReadIPConfig(TEXT("Rig/UDP.txt")).RemotePort, 1);
	EXPECT_EQ(ReadIPConfig(TEXT("\u5E73\u53F0/\u914D\u7F6E.txt")).RemotePort, 2) << "a folder named in Chinese";
}

TEST(IPConfigFileProjectDir, NonAsciiProjectFolderOpens)
{
	// Must outlive the read, because Inner lies inside its root.
	TestSupport::FScopedProjectDir Outer;
	const std::filesystem::path Inner = Outer.Root() / std::filesystem::path(u8"\u6A21\u62DF\u5668");
	std::filesystem::create_directories(Inner / "Content");
	// The stream is a temporary, so the file is flushed and closed at the end of this statement,
	// before it is read.
	std::ofstream(Inner / "Content" / "UDP.txt") << "RemotePort:3\n";
	StandIn::SetProjectDir(FString(UTF8_TO_TCHAR(Inner.string().c_str())));
	EXPECT_EQ(ReadIPConfig(TEXT("UDP.txt")).RemotePort, 3);
}
