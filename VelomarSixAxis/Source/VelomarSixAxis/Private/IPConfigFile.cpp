#include "IPConfigFile.h"

#include "Containers/StringConv.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
	// Built from the wide text itself (UTF-16 on every engine platform), so that a folder with a
	// non-ASCII name opens everywhere, not only where the narrow code page holds its characters.
	std::filesystem::path ToFileSystemPath(const FString& Path)
	{
		return std::filesystem::path(*Path);
	}

	TArray<FString> ReadLines(std::ifstream& File)
	{
		TArray<FString> Lines;
		std::string Line;
		while (std::getline(File, Line))
		{
			// A CR before the LF belongs to the line end, as text mode reads it on Windows.
			if (!File.eof() && !Line.empty() && Line.back() == '\r')
			{
				Line.pop_back();
			}
			// Decoded as UTF-8, so that an address with non-ASCII bytes shows as written on screen;
			// the decoding stops at a NUL byte as the 8-bit conversion does.
			Lines.Add(FString(UTF8_TO_TCHAR(Line.c_str())));
		}
		return Lines;
	}
}

namespace VelomarSixAxis
{
	FIPConfigValues ReadIPConfig(const FString& IPConfig)
	{
		FIPConfigValues Values;
		std::ifstream File(ToFileSystemPath(FPaths::ProjectDir() + TEXT("Content/") + IPConfig));
		if (!File.is_open())
		{
			return Values;
		}

		TArray<FString> Pieces;
		for (const FString& Line : ReadLines(File))
		{
			if (Line.ParseIntoArray(Pieces, TEXT(":"), false) < 2)
			{
				continue;
			}
			if (Pieces[0].Equals(TEXT("RemoteIP"), ESearchCase::IgnoreCase))
			{
				Values.RemoteIP = Pieces[1];
			}
			if (Pieces[0].Equals(TEXT("RemotePort"), ESearchCase::IgnoreCase))
			{
				// 64 bits, read alike on every platform: a 32-bit read wraps on Linux and Mac
				// (4294978296 would become 11000) where Windows saturates.
				Values.RemotePort = FCString::Atoi64(*Pieces[1]);
			}
		}
		return Values;
	}
}
