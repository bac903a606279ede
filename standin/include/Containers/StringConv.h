// Conversions between TCHAR text and 8-bit encodings.
#pragma once

#include "HAL/Platform.h"

#include <string>

// UTF-16 to UTF-8; a lone surrogate half becomes '?'.
class FTCHARToUTF8
{
public:
	explicit FTCHARToUTF8(const TCHAR* Text);

	const ANSICHAR* Get() const { return Converted.c_str(); }
	// Bytes, terminator excluded.
	int32 Length() const { return static_cast<int32>(Converted.size()); }

private:
	std::string Converted;
};

// UTF-8 to UTF-16; an invalid sequence becomes '?'.
class FUTF8ToTCHAR
{
public:
	explicit FUTF8ToTCHAR(const ANSICHAR* Text);

	const TCHAR* Get() const { return Converted.c_str(); }
	int32 Length() const { return static_cast<int32>(Converted.size()); }

private:
	std::u16string Converted;
};

// The engine's conversion of 16-bit text to 8-bit characters: one byte per code
// unit, '?' for everything above 127.
class FTCHARToANSI
{
public:
	explicit FTCHARToANSI(const TCHAR* Text);

	const ANSICHAR* Get() const { return Converted.c_str(); }
	int32 Length() const { return static_cast<int32>(Converted.size()); }

private:
	std::string Converted;
};

template <typename To>
auto StringCast(const TCHAR* Text);

template <>
inline auto StringCast<ANSICHAR>(const TCHAR* Text)
{
	return FTCHARToANSI(Text);
}

#define TCHAR_TO_UTF8(Text) (FTCHARToUTF8((const TCHAR*)(Text)).Get())
#define UTF8_TO_TCHAR(Text) (FUTF8ToTCHAR((const ANSICHAR*)(Text)).Get())
