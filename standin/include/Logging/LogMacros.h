/*
 * Filters log lines by category before any text is built. UE_LOG asks the category whether the
 * level is suppressed, and only for a line that passes does it format the text and hand it to
 * FMsg::Log.
 */
#pragma once

#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

class FLogCategoryBase
{
public:
	FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type InDefaultVerbosity);

	FName GetCategoryName() const { return CategoryName; }
	ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
	void SetVerbosity(ELogVerbosity::Type NewVerbosity) { Verbosity = NewVerbosity; }
	// A larger value means more detail: at Log (5), Verbose (6) is suppressed while Error (2)
	// passes.
	bool IsSuppressed(ELogVerbosity::Type VerbosityLevel) const { return VerbosityLevel > Verbosity; }

private:
	FName CategoryName;
	ELogVerbosity::Type Verbosity;
};

struct FMsg
{
	// Writes one line to the log's output (StandIn/LogOutput.h).
	static void Log(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const FString& Text);
};

// Both verbosity arguments are dropped here; DEFINE_LOG_CATEGORY starts the category at Log.
#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	extern FLogCategoryBase CategoryName
#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategoryBase CategoryName(TEXT(#CategoryName), ELogVerbosity::Log)

// Arguments are not evaluated when the line is suppressed, so they must not carry needed side
// effects. The do-while makes the macro one statement, usable in an unbraced if-else.
#define UE_LOG(CategoryName, Verbosity, Format, ...)                                                      \
	do                                                                                                     \
	{                                                                                                      \
		if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity))                                        \
		{                                                                                                  \
			FMsg::Log((CategoryName), ELogVerbosity::Verbosity, FString::Printf(Format, ##__VA_ARGS__)); \
		}                                                                                                  \
	} while (false)
