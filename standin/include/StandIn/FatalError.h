// Stand-in only: what the engine's failed check() does, a Fatal log line and then a crash.
#pragma once

#include "Containers/UnrealString.h"

namespace StandIn
{
	[[noreturn]] void FatalError(const FString& Message);
}
