/*
 * Implements the string class on UTF-16 storage, with its conversions to and from UTF-8 and ASCII,
 * printf-style formatting, splitting and number parsing. The converter classes and the StandIn
 * helpers share two routines, one for each direction, which put '?' where a sequence cannot be
 * decoded. Formatting walks the UTF-16 format itself and hands single number conversions to
 * snprintf as narrow text. Pointer arguments are read up to their NUL and null counts as empty,
 * while the counted forms keep embedded NULs.
 */
#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "CoreGlobals.h"
#include "Misc/CString.h"
#include "StandIn/Utf8.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace
{
	// Folds A to Z only; accented and other non-ASCII letters stay as they are, so they compare by
	// exact value.
	constexpr char16_t AsciiLower(char16_t Character)
	{
		return (Character >= u'A' && Character <= u'Z') ? static_cast<char16_t>(Character - u'A' + u'a') : Character;
	}

	// The view borrows Text, which must outlive it.
	std::u16string_view UpToNul(const TCHAR* Text)
	{
		return Text ? std::u16string_view(Text) : std::u16string_view();
	}

	bool IsHighSurrogate(char16_t Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
	bool IsLowSurrogate(char16_t Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }

	// Puts the top bits in the lead byte and 6 bits in each following byte: U+20AC becomes E2 82
	// AC. It does not check for surrogates; Utf16ToUtf8 sorts those out first.
	void AppendUtf8(std::string& Out, char32_t CodePoint)
	{
		if (CodePoint < 0x80)
		{
			Out += static_cast<char>(CodePoint);
		}
		else if (CodePoint < 0x800)
		{
			Out += static_cast<char>(0xC0 | (CodePoint >> 6));
			Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
		}
		else if (CodePoint < 0x10000)
		{
			Out += static_cast<char>(0xE0 | (CodePoint >> 12));
			Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
			Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
		}
		else
		{
			Out += static_cast<char>(0xF0 | (CodePoint >> 18));
			Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
			Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
			Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
		}
	}

	std::string Utf16ToUtf8(std::u16string_view Text)
	{
		// Most texts are ASCII (every platform command is): one byte per unit, no decoding.
		if (std::all_of(Text.begin(), Text.end(), [](char16_t Unit) { return Unit < 0x80; }))
		{
			std::string Ascii(Text.size(), '\0');
			std::transform(Text.begin(), Text.end(), Ascii.begin(), [](char16_t Unit) { return static_cast<char>(Unit); });
			return Ascii;
		}
		std::string Out;
		Out.reserve(Text.size());
		for (std::size_t Index = 0; Index < Text.size(); ++Index)
		{
			const char16_t Unit = Text[Index];
			if (IsHighSurrogate(Unit) && Index + 1 < Text.size() && IsLowSurrogate(Text[Index + 1]))
			{
				// Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
				// 0x1F600.
				const char32_t CodePoint = 0x10000 + ((char32_t(Unit) - 0xD800) << 10) + (char32_t(Text[Index + 1]) - 0xDC00);
				AppendUtf8(Out, CodePoint);
				// Steps over the low half, which the loop would otherwise meet again as an
				// unpaired one.
				++Index;
			}
			else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit))
			{
				Out += '?';
			}
			else
			{
				AppendUtf8(Out, Unit);
			}
		}
		return Out;
	}

	void AppendUtf16(std::u16string& Out, char32_t CodePoint)
	{
		if (CodePoint < 0x10000)
		{
			Out += static_cast<char16_t>(CodePoint);
		}
		else
		{
			// The reverse of the pairing above: 0x1F600 leaves 0xF600, whose top part 0x3D gives
			// D83D and whose low 10 bits, 0x200, give DE00.
			CodePoint -= 0x10000;
			Out += static_cast<char16_t>(0xD800 + (CodePoint >> 10));
			Out += static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF));
		}
	}

	std::u16string Utf8ToUtf16(std::string_view Text)
	{
		// The engine's mark for a sequence it cannot decode.
		constexpr char32_t Replacement = u'?';
		std::u16string Out;
		Out.reserve(Text.size());
		std::size_t Index = 0;
		while (Index < Text.size())
		{
			const auto Lead = static_cast<unsigned char>(Text[Index]);
			// The number of bytes that must follow the lead byte, or -1 when this byte cannot
			// start a sequence, such as a stray continuation byte.
			const int Extra = Lead < 0x80 ? 0 : (Lead >> 5) == 0x6 ? 1 : (Lead >> 4) == 0xE ? 2 : (Lead >> 3) == 0x1E ? 3 : -1;
			// The length test also keeps the loop below inside the text. Only one byte is skipped,
			// so a text ending in E2 82 gives two marks.
			if (Extra < 0 || Index + static_cast<std::size_t>(Extra) >= Text.size())
			{
				AppendUtf16(Out, Replacement);
				++Index;
				continue;
			}
			// The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
			// following bytes.
			char32_t CodePoint = Extra == 0 ? Lead : (Lead & (0x3F >> Extra));
			bool bValid = true;
			for (int Continuation = 1; Continuation <= Extra; ++Continuation)
			{
				const auto Next = static_cast<unsigned char>(Text[Index + static_cast<std::size_t>(Continuation)]);
				bValid = bValid && (Next & 0xC0) == 0x80;
				CodePoint = (CodePoint << 6) | (Next & 0x3F);
			}
			const bool bInRange = CodePoint <= 0x10FFFF && !(CodePoint >= 0xD800 && CodePoint <= 0xDFFF);
			AppendUtf16(Out, bValid && bInRange ? CodePoint : Replacement);
			// A well-formed sequence with a forbidden value is skipped whole and gives one mark. A
			// broken one skips just its lead byte, so C3 41 becomes '?' and then 'A'.
			Index += bValid ? static_cast<std::size_t>(Extra) + 1 : 1;
		}
		return Out;
	}

	template <typename ValueType>
	std::string FormatOne(const std::string& Spec, ValueType Value)
	{
		char Buffer[512];
		const int Written = std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Value);
		// snprintf returns the length it wanted, not what fitted, so the count is capped at the
		// 511 characters the buffer can hold.
		return Written > 0 ? std::string(Buffer, static_cast<std::size_t>(std::min<int>(Written, sizeof(Buffer) - 1))) : std::string();
	}

	// Applies one narrowed printf conversion to the next argument, read as the type the conversion names.
	std::string FormatNumber(const std::string& Spec, char Conversion, const std::string& Length, va_list& Args)
	{
		// Args comes by reference so that each va_arg moves the caller's position on. A float
		// argument arrives as a double by C's promotion rules.
		if (std::string_view("fFeEgG").find(Conversion) != std::string_view::npos)
		{
			return FormatOne(Spec, va_arg(Args, double));
		}
		if (Conversion == 'p')
		{
			return FormatOne(Spec, va_arg(Args, void*));
		}
		if (Length == "ll" || Length == "l" || Length == "z")
		{
			return FormatOne(Spec, va_arg(Args, long long));
		}
		// Types shorter than int are promoted when passed through an ellipsis, so the "h" lengths
		// are read as int too.
		return FormatOne(Spec, va_arg(Args, int));
	}
}

FString::FString(const TCHAR* Text)
	: Data(UpToNul(Text))
{
}

FString::FString(const ANSICHAR* Text)
{
	if (Text)
	{
		for (const ANSICHAR* Cursor = Text; *Cursor != '\0'; ++Cursor)
		{
			// A plain cast, as in the engine: char is signed, so byte 0xC3 becomes U+FFC3.
			Data += static_cast<char16_t>(*Cursor);
		}
	}
}

// Text must hold at least Count units; NULs among them are kept. Null text or a count of zero or
// less gives an empty string.
FString::FString(int32 Count, const TCHAR* Text)
{
	if (Text && Count > 0)
	{
		Data.assign(Text, static_cast<std::size_t>(Count));
	}
}

FString& FString::AppendChar(TCHAR Character)
{
	Data += Character;
	return *this;
}

FString& FString::Append(const FString& Text)
{
	Data += Text.Data;
	return *this;
}

FString& FString::Append(const TCHAR* Text, int32 Count)
{
	if (Text && Count > 0)
	{
		Data.append(Text, static_cast<std::size_t>(Count));
	}
	return *this;
}

FString& FString::operator+=(const TCHAR* Text)
{
	Data += UpToNul(Text);
	return *this;
}

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
	if (SearchCase == ESearchCase::CaseSensitive)
	{
		return Data == Other.Data;
	}
	// Folding maps one unit to one unit, so different lengths can never match.
	if (Data.size() != Other.Data.size())
	{
		return false;
	}
	for (std::size_t Index = 0; Index < Data.size(); ++Index)
	{
		if (AsciiLower(Data[Index]) != AsciiLower(Other.Data[Index]))
		{
			return false;
		}
	}
	return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool InCullEmpty) const
{
	// Cleared before the delimiter check, so old pieces are gone even when nothing is added.
	OutArray.Reset();
	// Like the engine: the whole text, embedded NULs included; no delimiter gives no piece, and
	// an empty text gives one empty piece unless empty pieces are culled.
	const std::u16string_view Text(Data);
	const std::u16string_view Delim = UpToNul(Delimiter);
	if (Delim.empty())
	{
		return 0;
	}
	std::size_t Start = 0;
	for (std::size_t At = Text.find(Delim); At != std::u16string_view::npos; At = Text.find(Delim, Start))
	{
		// "a,,b" split at "," gives "a", "" and "b"; with culling, the middle piece has At equal
		// to Start and is dropped.
		if (!InCullEmpty || At > Start)
		{
			OutArray.Add(FString(static_cast<int32>(At - Start), Text.data() + Start));
		}
		Start = At + Delim.size();
	}
	// The text after the last delimiter: "a," ends with an empty piece unless empty pieces are
	// culled.
	if (!InCullEmpty || Start < Text.size())
	{
		OutArray.Add(FString(static_cast<int32>(Text.size() - Start), Text.data() + Start));
	}
	return OutArray.Num();
}

FString FString::PrintfImpl(const TCHAR* Format, ...)
{
	va_list Args;
	va_start(Args, Format);
	FString Result;
	const std::u16string_view Fmt = UpToNul(Format);
	for (std::size_t Index = 0; Index < Fmt.size(); ++Index)
	{
		if (Fmt[Index] != u'%')
		{
			Result.Data += Fmt[Index];
			continue;
		}
		std::string Spec = "%";
		std::string Length;
		++Index;
		while (Index < Fmt.size() && std::u16string_view(u"-+ #0123456789.").find(Fmt[Index]) != std::u16string_view::npos)
		{
			Spec += static_cast<char>(Fmt[Index++]);
		}
		while (Index < Fmt.size() && (Fmt[Index] == u'l' || Fmt[Index] == u'h' || Fmt[Index] == u'z'))
		{
			Length += static_cast<char>(Fmt[Index++]);
		}
		// The format ended inside a conversion, so the unfinished part is dropped and no argument
		// is read for it.
		if (Index >= Fmt.size())
		{
			break;
		}
		const char16_t Conversion = Fmt[Index];
		if (Conversion == u'%')
		{
			Result.Data += u'%';
		}
		else if (Conversion == u's')
		{
			const TCHAR* Text = va_arg(Args, const TCHAR*);
			// The text goes in whole: flags, width and precision gathered in Spec are applied to
			// numbers alone.
			Result.Data += Text ? UpToNul(Text) : std::u16string_view(u"(null)");
		}
		else if (Conversion == u'c')
		{
			Result.Data += static_cast<char16_t>(va_arg(Args, int));
		}
		else
		{
			// FormatNumber reads a "z" argument as long long, so the narrow format must say the
			// same: "%5zu" becomes "%5llu".
			const std::string Number = FormatNumber(Spec + (Length == "z" ? "ll" : Length) + static_cast<char>(Conversion),
				static_cast<char>(Conversion), Length, Args);
			Result.Data.append(Number.begin(), Number.end());
		}
	}
	va_end(Args);
	return Result;
}

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Text)
	: Converted(Utf16ToUtf8(UpToNul(Text)))
{
}

FUTF8ToTCHAR::FUTF8ToTCHAR(const ANSICHAR* Text)
	: Converted(Utf8ToUtf16(Text ? std::string_view(Text) : std::string_view()))
{
}

FTCHARToANSI::FTCHARToANSI(const TCHAR* Text)
{
	// The engine's report of replaced characters is compiled out in 5.4: it logs nothing.
	const std::u16string_view Source = UpToNul(Text);
	Converted.reserve(Source.size());
	for (const char16_t Unit : Source)
	{
		// Works unit by unit, so a surrogate pair becomes two '?' characters.
		Converted += Unit < 128 ? static_cast<char>(Unit) : '?';
	}
}

// The engine reads numbers from the text's UTF-8 form with the C library: on Linux and Mac
// Atoi is (int32)strtol, which keeps the low 32 bits of a long, and Atoi64 is strtoll.
int32 FCString::Atoi(const TCHAR* String)
{
	// The converted temporary lives until the full expression ends, so the pointer stays valid
	// while strtol reads it.
	return String ? static_cast<int32>(std::strtol(FTCHARToUTF8(String).Get(), nullptr, 10)) : 0;
}

int64 FCString::Atoi64(const TCHAR* String)
{
	return String ? static_cast<int64>(std::strtoll(FTCHARToUTF8(String).Get(), nullptr, 10)) : 0;
}

namespace StandIn
{
	std::string ToUtf8(const FString& Text)
	{
		// Uses the string's own length, so the text is not cut at an embedded NUL as it is in
		// FTCHARToUTF8.
		return Utf16ToUtf8(std::u16string_view(*Text, static_cast<std::size_t>(Text.Len())));
	}

	FString FromUtf8(std::string_view Text)
	{
		const std::u16string Converted = Utf8ToUtf16(Text);
		return FString(static_cast<int32>(Converted.size()), Converted.c_str());
	}
}
