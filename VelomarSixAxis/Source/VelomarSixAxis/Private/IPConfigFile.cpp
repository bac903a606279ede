#include "IPConfigFile.h"

#include "Containers/StringConv.h"
#include "Misc/CString.h"
#include "Misc/Paths.h"

#include <cctype>
#include <cstring>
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

	// Whether the bytes before the line's first colon are Key in any case. A line whose bytes do
	// not start so cannot set a value however it decodes (a byte that is not UTF-8 becomes '?',
	// never a letter), so it is passed over before any text is made of it.
	bool StartsWithKey(const std::string& Line, const char* const Key)
	{
		const std::size_t Colon = Line.find(':');
		const std::size_t KeyLength = std::strlen(Key);
		if (Colon != KeyLength)
		{
			return false;
		}
		for (std::size_t Index = 0; Index < KeyLength; ++Index)
		{
			if (std::tolower(static_cast<unsigned char>(Line[Index])) != std::tolower(static_cast<unsigned char>(Key[Index])))
			{
				return false;
			}
		}
		return true;
	}

	// One line of the file. A CR before the LF belongs to the line end, as text mode reads it on
	// Windows; a CR that ends the file without a LF stays.
	void ApplyLine(std::string& Line, const bool bEndedByNewline, VelomarSixAxis::FIPConfigValues& Values, TArray<FString>& Pieces)
	{
		if (!StartsWithKey(Line, "RemoteIP") && !StartsWithKey(Line, "RemotePort"))
		{
			return;
		}
		if (bEndedByNewline && !Line.empty() && Line.back() == '\r')
		{
			Line.pop_back();
		}
		// Decoded as UTF-8, so that an address with non-ASCII bytes shows as written on screen;
		// the decoding stops at a NUL byte as the 8-bit conversion does.
		const FString Text(UTF8_TO_TCHAR(Line.c_str()));
		if (Text.ParseIntoArray(Pieces, TEXT(":"), false) < 2)
		{
			return;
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
}

namespace VelomarSixAxis
{
	FIPConfigValues ReadIPConfig(const FString& IPConfig)
	{
		FIPConfigValues Values;
		std::ifstream File(ToFileSystemPath(FPaths::ProjectDir() + TEXT("Content/") + IPConfig));
		TArray<FString> Pieces;
		std::string Line;
		// One line at a time: the file is never held whole.
		while (File.is_open() && std::getline(File, Line))
		{
			ApplyLine(Line, !File.eof(), Values, Pieces);
		}
		return Values;
	}

	FIPConfigValues ParseIPConfig(const uint8* const Data, const int64 Count)
	{
		FIPConfigValues Values;
		TArray<FString> Pieces;
		std::string Line;
		const char* Begin = reinterpret_cast<const char*>(Data);
		const char* const End = Begin + Count;
		while (Begin < End)
		{
			const void* const Found = std::memchr(Begin, '\n', static_cast<std::size_t>(End - Begin));
			const char* const NewLine = (Found != nullptr) ? static_cast<const char*>(Found) : End;
			Line.assign(Begin, NewLine);
			ApplyLine(Line, NewLine != End, Values, Pieces);
			Begin = (NewLine == End) ? End : NewLine + 1;
		}
		return Values;
	}
}
