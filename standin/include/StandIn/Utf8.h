// Stand-in only: host tools and tests talk to the terminal, files and sockets in UTF-8.
#pragma once

#include "Containers/UnrealString.h"

#include <string>
#include <string_view>

namespace StandIn
{
	// Every character, NUL characters included.
	std::string ToUtf8(const FString& Text);
	FString FromUtf8(std::string_view Text);
}
