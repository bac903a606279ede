/*
 * Copies text byte by byte; MaxBytes counts input bytes, so escapes, four characters each, can
 * lengthen the result, and bytes from 0x80 up pass unchanged.
 */
#include "UserText.h"

#include <fmt/format.h>

namespace Velomar
{
	std::string Printable(std::string_view Text, std::size_t MaxBytes)
	{
		std::string Out;
		for (std::size_t Index = 0; Index < Text.size() && Index < MaxBytes; ++Index)
		{
			const auto Byte = static_cast<unsigned char>(Text[Index]);
			Out += (Byte < 0x20 || Byte == 0x7F) ? fmt::format("\\x{:02X}", Byte) : std::string(1, static_cast<char>(Byte));
		}
		if (Text.size() > MaxBytes)
		{
			Out += fmt::format("... ({} bytes in all)", Text.size());
		}
		return Out;
	}
}
