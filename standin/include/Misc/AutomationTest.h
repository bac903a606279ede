// The engine's automation tests, run on the host by GoogleTest: each
// IMPLEMENT_SIMPLE_AUTOMATION_TEST registers one GoogleTest case, and every error
// that the test adds fails that case with its text.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/LogOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// IMPLEMENT_SIMPLE_AUTOMATION_TEST accepts flags but does not use them, so they select nothing on
// the host.
struct EAutomationTestFlags
{
	enum Type
	{
		EditorContext = 0x00000001,
		EngineFilter = 0x02000000,
	};
};

// Collects errors and warnings while RunTest runs. A failed check records its text and returns
// false without stopping the test, so later checks still run; FAutomationTestCase reads the lists
// afterwards.
class FAutomationTestBase
{
public:
	explicit FAutomationTestBase(const FString& InName)
		: TestName(InName)
	{
	}
	virtual ~FAutomationTestBase() = default;

	virtual bool RunTest(const FString& Parameters) = 0;

	// StackOffset is accepted for call compatibility and ignored in all three functions.
	void AddError(const FString& InError, int32 StackOffset = 0);
	void AddWarning(const FString& InWarning, int32 StackOffset = 0);
	void AddInfo(const FString& InLogItem, int32 StackOffset = 0);
	bool TestTrue(const TCHAR* What, bool bValue);
	bool TestFalse(const TCHAR* What, bool bValue);

	// As in the engine: two C strings compare case-sensitively, but wherever an FString takes
	// part the comparison ignores case.
	bool TestEqual(const TCHAR* What, const TCHAR* Actual, const TCHAR* Expected) { return CompareTexts(What, Actual, Expected, true); }
	bool TestEqual(const TCHAR* What, const FString& Actual, const TCHAR* Expected) { return CompareTexts(What, *Actual, Expected, false); }
	bool TestEqual(const TCHAR* What, const TCHAR* Actual, const FString& Expected) { return CompareTexts(What, Actual, *Expected, false); }
	bool TestEqual(const TCHAR* What, const FString& Actual, const FString& Expected) { return CompareTexts(What, *Actual, *Expected, false); }
	bool TestEqualInsensitive(const TCHAR* What, const TCHAR* Actual, const TCHAR* Expected) { return CompareTexts(What, Actual, Expected, false); }
	// Both values must deduce to the same type, so an int32 against an int64 does not compile
	// without a cast. Floating-point values compare exactly, and the message leaves the values out
	// because ValueType need not be printable.
	template <typename ValueType>
	bool TestEqual(const TCHAR* What, const ValueType& Actual, const ValueType& Expected)
	{
		if (!(Actual == Expected))
		{
			AddError(FString::Printf(TEXT("%s: The two values are not equal."), What));
			return false;
		}
		return true;
	}

	const std::vector<FString>& GetErrors() const { return Errors; }
	const std::vector<FString>& GetWarnings() const { return Warnings; }
	const FString& GetTestName() const { return TestName; }

private:
	// Shared by the text overloads, which differ only in unwrapping FString and choosing the case
	// rule. With case ignored, "Abc" equals "abc"; otherwise that pair adds an error.
	bool CompareTexts(const TCHAR* What, const TCHAR* Actual, const TCHAR* Expected, bool bCaseSensitive)
	{
		if (FString(Actual).Equals(FString(Expected), bCaseSensitive ? ESearchCase::CaseSensitive : ESearchCase::IgnoreCase))
		{
			return true;
		}
		AddError(FString::Printf(TEXT("Expected '%s' to be \"%s\", but it was \"%s\"."), What, Expected, Actual));
		return false;
	}

	FString TestName;
	std::vector<FString> Errors;
	std::vector<FString> Warnings;
};

inline void FAutomationTestBase::AddError(const FString& InError, int32)
{
	Errors.push_back(InError);
}

inline void FAutomationTestBase::AddWarning(const FString& InWarning, int32)
{
	Warnings.push_back(InWarning);
}

// Information is dropped, so Display lines captured from the log leave no trace in the test's
// lists.
inline void FAutomationTestBase::AddInfo(const FString&, int32) {}

// Hands the checked value back, so a test can stop early when a later step depends on it.
inline bool FAutomationTestBase::TestTrue(const TCHAR* What, bool bValue)
{
	if (!bValue)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be true."), What));
	}
	return bValue;
}

inline bool FAutomationTestBase::TestFalse(const TCHAR* What, bool bValue)
{
	if (bValue)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be false."), What));
	}
	return !bValue;
}

namespace StandIn
{
	// What the engine's automation framework makes of a log line during a test: an Error fails
	// the test, a Warning is a warning, a Display line is information; other lines pass by.
	inline void CaptureLogLine(FAutomationTestBase& Test, const FLogLine& Line)
	{
		// The suffix tells captured lines from the test's own checks: text "x" in category LogTemp
		// becomes "LogTemp: x [log]".
		const FString Item = FString::Printf(TEXT("%s: %s [log]"), *Line.Category.ToString(), *Line.Text);
		if (Line.Verbosity == ELogVerbosity::Error)
		{
			Test.AddError(Item);
		}
		else if (Line.Verbosity == ELogVerbosity::Warning)
		{
			Test.AddWarning(Item);
		}
		else if (Line.Verbosity == ELogVerbosity::Display)
		{
			Test.AddInfo(Item);
		}
	}

	// Adapts one automation test class to GoogleTest: runs it with log capture, then reports what
	// it collected.
	template <typename TestType>
	class FAutomationTestCase final : public ::testing::Test
	{
	public:
		void TestBody() override
		{
			// Declared outside the inner block because the capture's lambda holds it by reference
			// and its lists are read after the capture has ended.
			TestType Automation;
			bool bPassed = false;
			{
				// Lives only for the inner block, so capture covers RunTest but not the reporting
				// below.
				const FScopedLogOutput Capture([&Automation](const FLogLine& Line) {
					// The temporary converter lasts until the end of the full expression, which
					// keeps the pointer from Get() valid during the call.
					std::fprintf(stderr, "%s\n", FTCHARToUTF8(*FormatLogLine(Line)).Get());
					CaptureLogLine(Automation, Line);
				});
				bPassed = Automation.RunTest(FString());
			}
			// Warnings are printed but do not fail the case.
			for (const FString& Warning : Automation.GetWarnings())
			{
				std::fprintf(stderr, "warning: %s\n", FTCHARToUTF8(*Warning).Get());
			}
			for (const FString& Error : Automation.GetErrors())
			{
				// ADD_FAILURE is non-fatal, so the loop goes on and each recorded error gets its
				// own failure.
				ADD_FAILURE() << FTCHARToUTF8(*Error).Get();
			}
			// Checked apart from the errors: returning false fails the case even with an empty
			// error list, and returning true does not hide recorded errors.
			EXPECT_TRUE(bPassed) << "RunTest returned false";
		}
	};

	// GoogleTest names cannot hold dots, so the pretty name's dots become underscores.
	template <typename TestType>
	bool RegisterAutomationTest(const char* PrettyName, const char* File, int Line)
	{
		// A working copy, since PrettyName is const: "Game.Math.Add" becomes "Game_Math_Add".
		// Names that differ only in dot against underscore end up the same.
		std::string Name = PrettyName;
		for (char& Character : Name)
		{
			Character = Character == '.' ? '_' : Character;
		}
		::testing::RegisterTest("Automation", Name.c_str(), nullptr, nullptr, File, Line,
			[]() -> ::testing::Test* { return new FAutomationTestCase<TestType>(); });
		// The constant result lets the macro call this from a namespace-scope initialiser, which
		// registers the test during static initialisation, before GoogleTest runs its cases.
		return true;
	}
}

// TClass names the class being declared, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define IMPLEMENT_SIMPLE_AUTOMATION_TEST(TClass, PrettyName, TFlags)                                       \
	class TClass : public FAutomationTestBase                                                              \
	{                                                                                                      \
	public:                                                                                                \
		TClass()                                                                                           \
			: FAutomationTestBase(TEXT(PrettyName))                                                        \
		{                                                                                                  \
		}                                                                                                  \
		bool RunTest(const FString& Parameters) override;                                                 \
	};                                                                                                     \
	namespace                                                                                              \
	{                                                                                                      \
		[[maybe_unused]] const bool TClass##Registered = StandIn::RegisterAutomationTest<TClass>(PrettyName, __FILE__, __LINE__); \
	}
// NOLINTEND(bugprone-macro-parentheses)
