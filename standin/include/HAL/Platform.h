// Fundamental types of the engine, as the stand-in defines them on POSIX hosts.
#pragma once

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

// TCHAR is a UTF-16 code unit, as on the engine's Windows builds, so 16-bit text
// behaviour (surrogate halves, characters above 127) is real on the host too.
using TCHAR = char16_t;
using ANSICHAR = char;

#define TEXT(x) u##x

#define PLATFORM_WINDOWS 0

#define DLLEXPORT __attribute__((visibility("default")))
#define DLLIMPORT __attribute__((visibility("default")))

#ifndef WITH_DEV_AUTOMATION_TESTS
#define WITH_DEV_AUTOMATION_TESTS 0
#endif
