/*
 * Sends log messages through one process-wide output function, which writes to standard error
 * until a scope replaces it. FatalError logs by the same path before it aborts, so a replaced
 * output receives that message too.
 */
#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "Logging/LogMacros.h"
#include "StandIn/FatalError.h"
#include "StandIn/LogOutput.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

DEFINE_LOG_CATEGORY(LogTemp);
// The engine writes its failed checks here.
DEFINE_LOG_CATEGORY(LogCore);

namespace
{
	void WriteToStandardError(const StandIn::FLogLine& Line)
	{
		const FString Text = StandIn::FormatLogLine(Line);
		std::fprintf(stderr, "%s\n", TCHAR_TO_UTF8(*Text));
	}

	// The engine's GLog is process-wide; so is the stand-in's output.
	StandIn::FLogOutput& CurrentOutput()
	{
		// Built on first use, so logging works even while other source files' globals are being
		// initialised.
		static StandIn::FLogOutput Output = WriteToStandardError;
		return Output;
	}
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	switch (Verbosity)
	{
	case ELogVerbosity::Fatal: return TEXT("Fatal");
	case ELogVerbosity::Error: return TEXT("Error");
	case ELogVerbosity::Warning: return TEXT("Warning");
	case ELogVerbosity::Display: return TEXT("Display");
	case ELogVerbosity::Log: return TEXT("Log");
	case ELogVerbosity::Verbose: return TEXT("Verbose");
	case ELogVerbosity::VeryVerbose: return TEXT("VeryVerbose");
	default: return TEXT("NoLogging");
	}
}

FLogCategoryBase::FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type InDefaultVerbosity)
	: CategoryName(InCategoryName)
	, Verbosity(InDefaultVerbosity)
{
}

void FMsg::Log(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const FString& Text)
{
	// The category's own verbosity is not compared here: every line that arrives goes out.
	CurrentOutput()(StandIn::FLogLine{Category.GetCategoryName(), Verbosity, Text});
}

namespace StandIn
{
	// Output must hold a callable, since calling an empty std::function throws. Nested scopes must
	// end in reverse order, or an older output is put back too early.
	FScopedLogOutput::FScopedLogOutput(FLogOutput Output)
		: Previous(std::exchange(CurrentOutput(), std::move(Output)))
	{
	}

	FScopedLogOutput::~FScopedLogOutput()
	{
		CurrentOutput() = std::move(Previous);
	}

	FString FormatLogLine(const FLogLine& Line)
	{
		return FString::Printf(TEXT("%s: %s: %s"), *Line.Category.ToString(), ToString(Line.Verbosity), *Line.Text);
	}

	void FatalError(const FString& Message)
	{
		FMsg::Log(LogCore, ELogVerbosity::Fatal, Message);
		// Does not return, so the message has to be logged first.
		std::abort();
	}
}
