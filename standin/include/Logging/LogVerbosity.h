#pragma once

#include "HAL/Platform.h"

namespace ELogVerbosity
{
	enum Type : uint8
	{
		NoLogging = 0,
		Fatal,
		Error,
		Warning,
		Display,
		Log,
		Verbose,
		VeryVerbose,
		All = VeryVerbose,
	};
}

// The verbosity's name as the engine prints it ("Error", "Warning", ...).
const TCHAR* ToString(ELogVerbosity::Type Verbosity);
