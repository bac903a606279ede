// FString: the engine's text of 16-bit characters.
#pragma once

#include "Containers/Array.h"
#include "HAL/Platform.h"

#include <string>
#include <type_traits>

namespace ESearchCase
{
	enum Type
	{
		CaseSensitive,
		IgnoreCase,
	};
}

class FString
{
public:
	FString() = default;
	FString(const TCHAR* Text);
	// Each 8-bit character cast to TCHAR (bytes above 127 sign-extend); stops at the first NUL byte.
	FString(const ANSICHAR* Text);
	// Exactly Count characters, NUL characters included.
	FString(int32 Count, const TCHAR* Text);

	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	// Never null: an empty text gives an empty C string.
	const TCHAR* operator*() const { return Data.c_str(); }

	void Empty() { Data.clear(); }
	FString& AppendChar(TCHAR Character);
	FString& Append(const FString& Text);
	FString& Append(const TCHAR* Text, int32 Count);
	FString& operator+=(const FString& Text) { return Append(Text); }
	FString& operator+=(const TCHAR* Text);
	FString& operator+=(TCHAR Character) { return AppendChar(Character); }

	friend FString operator+(FString Left, const FString& Right) { return Left.Append(Right); }
	friend FString operator+(FString Left, const TCHAR* Right) { return Left += Right; }
	friend FString operator+(const TCHAR* Left, const FString& Right) { return FString(Left).Append(Right); }

	TCHAR& operator[](int32 Index) { return Data[static_cast<std::size_t>(Index)]; }
	const TCHAR& operator[](int32 Index) const { return Data[static_cast<std::size_t>(Index)]; }

	bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	// As in the engine, == and != ignore the case of ASCII letters.
	friend bool operator==(const FString& Left, const FString& Right) { return Left.Equals(Right, ESearchCase::IgnoreCase); }
	friend bool operator==(const FString& Left, const TCHAR* Right) { return Left.Equals(FString(Right), ESearchCase::IgnoreCase); }

	// Splits at every occurrence of Delimiter; an empty text gives one empty piece unless culled.
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool InCullEmpty = true) const;

	// printf meaning; %s takes a const TCHAR*.
	template <typename... Types>
	static FString Printf(const TCHAR* Format, Types... Args)
	{
		static_assert((... && (std::is_arithmetic_v<Types> || std::is_pointer_v<Types> || std::is_enum_v<Types>)),
			"FString::Printf takes numbers and pointers only; pass *Text for an FString");
		return PrintfImpl(Format, Args...);
	}

private:
	static FString PrintfImpl(const TCHAR* Format, ...);

	std::u16string Data;
};
