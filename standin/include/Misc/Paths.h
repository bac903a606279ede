#pragma once

#include "Containers/UnrealString.h"

struct FPaths
{
	// The project directory, ending in '/'. The stand-in's is settable (StandIn/ProjectDir.h).
	static FString ProjectDir();
};
