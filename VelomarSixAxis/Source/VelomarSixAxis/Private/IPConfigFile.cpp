#include "IPConfigFile.h"

#include "Containers/StringConv.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace
{
	// Built from UTF-8 so that a folder with a non-ASCII name opens on every platform,
	// not only where the narrow code page happens to hold its characters.
	std::filesystem::path ToFileSystemPath(const FString& Path)
	{
		const FTCHARToUTF8 Utf8(*Path);
		return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(Utf8.Get()), Utf8.Length()));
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
			Lines.Add(FString(Line.c_str()));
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
				Values.RemotePort = FCString::Atoi(*Pieces[1]);
			}
		}
		return Values;
	}
}
