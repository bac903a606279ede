// Stand-in only: where log lines go. By default each line is written to standard
// error as "Category: Verbosity: Text", as the engine's console shows it.
#pragma once

#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

#include <functional>

namespace StandIn
{
	struct FLogLine
	{
		FName Category;
		ELogVerbosity::Type Verbosity;
		FString Text;
	};

	using FLogOutput = std::function<void(const FLogLine&)>;

	// Sends every log line to Output while it lives; restores the previous output after.
	class FScopedLogOutput
	{
	public:
		explicit FScopedLogOutput(FLogOutput Output);
		~FScopedLogOutput();
		FScopedLogOutput(const FScopedLogOutput&) = delete;
		FScopedLogOutput& operator=(const FScopedLogOutput&) = delete;

	private:
		FLogOutput Previous;
	};

	// "LogTemp: Error: Text"
	FString FormatLogLine(const FLogLine& Line);
}
