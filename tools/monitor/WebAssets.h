// The page, its scripts and three.js, built into the monitor so that the view needs no network
// and no files beside the program.
#pragma once

#include <span>
#include <string_view>

namespace Velomar
{
	struct FWebAsset
	{
		std::string_view Path;
		std::string_view ContentType;
		std::string_view Bytes;
		// The same bytes compressed at build time, for the browsers that accept them.
		std::string_view Gzip;
		std::string_view Brotli;
	};

	std::span<const FWebAsset> WebAssets();
}
