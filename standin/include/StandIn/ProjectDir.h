// Stand-in only: the host tools and tests choose the project directory.
#pragma once

#include "Containers/UnrealString.h"

namespace StandIn
{
	// An empty text restores the default, the current directory. A missing final '/' is added.
	void SetProjectDir(const FString& Directory);
}
