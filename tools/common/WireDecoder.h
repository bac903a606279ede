// A strict reader of what the platform's controller receives, written from the wire
// format alone (not from the plug-in's encoder), so that it can catch the encoder out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Velomar
{
	enum class EDatagramKind
	{
		Motion,
		Stop,
		Run,
		Malformed,
	};

	inline constexpr std::array<char, 6> AxisLetters{'x', 'y', 'z', 'u', 'v', 'w'};
	inline constexpr int MotionCommandBytes = 36;
	inline constexpr int FullScale = 1024;

	struct FDecodedDatagram
	{
		EDatagramKind Kind = EDatagramKind::Malformed;
		// x, y, z, u, v, w, each in -1024..1024; only for Motion.
		std::array<int, 6> Axes{};
		// Why the datagram is malformed; empty otherwise.
		std::string Reason;
	};

	FDecodedDatagram DecodeDatagram(std::span<const std::uint8_t> Payload);

	std::string_view KindName(EDatagramKind Kind);

	// "73 74 6F 70", at most MaxBytes bytes, then "... (N bytes)".
	std::string HexDump(std::span<const std::uint8_t> Payload, std::size_t MaxBytes = 64);
}
