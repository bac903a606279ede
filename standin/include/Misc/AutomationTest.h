// The engine's automation tests, run on the host by GoogleTest: each
// IMPLEMENT_SIMPLE_AUTOMATION_TEST registers one GoogleTest case, and every error
// that the test adds fails that case with its text.
#pragma once

#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct EAutomationTestFlags
{
	enum Type
	{
		EditorContext = 0x00000001,
		EngineFilter = 0x02000000,
	};
};

class FAutomationTestBase
{
public:
	explicit FAutomationTestBase(const FString& InName)
		: TestName(InName)
	{
	}
	virtual ~FAutomationTestBase() = default;

	virtual bool RunTest(const FString& Parameters) = 0;

	void AddError(const FString& InError, int32 StackOffset = 0);
	bool TestTrue(const TCHAR* What, bool bValue);
	bool TestFalse(const TCHAR* What, bool bValue);
	template <typename ActualType, typename ExpectedType>
	bool TestEqual(const TCHAR* What, const ActualType& Actual, const ExpectedType& Expected)
	{
		if (Actual == Expected)
		{
			return true;
		}
		AddError(FString::Printf(TEXT("%s: the values differ"), What) + Describe(Actual, Expected));
		return false;
	}

	const std::vector<FString>& GetErrors() const { return Errors; }
	const FString& GetTestName() const { return TestName; }

private:
	static FString Describe(const FString& Actual, const FString& Expected)
	{
		return FString::Printf(TEXT(" (actual \"%s\", expected \"%s\")"), *Actual, *Expected);
	}
	template <typename T>
	static FString Describe(const T&, const T&)
	{
		return FString();
	}

	FString TestName;
	std::vector<FString> Errors;
};

inline void FAutomationTestBase::AddError(const FString& InError, int32)
{
	Errors.push_back(InError);
}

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
	template <typename TestType>
	class FAutomationTestCase final : public ::testing::Test
	{
	public:
		void TestBody() override
		{
			TestType Automation;
			const bool bPassed = Automation.RunTest(FString());
			for (const FString& Error : Automation.GetErrors())
			{
				ADD_FAILURE() << FTCHARToUTF8(*Error).Get();
			}
			EXPECT_TRUE(bPassed) << "RunTest returned false";
		}
	};

	// GoogleTest names cannot hold dots, so the pretty name's dots become underscores.
	template <typename TestType>
	bool RegisterAutomationTest(const char* PrettyName, const char* File, int Line)
	{
		std::string Name = PrettyName;
		for (char& Character : Name)
		{
			Character = Character == '.' ? '_' : Character;
		}
		::testing::RegisterTest("Automation", Name.c_str(), nullptr, nullptr, File, Line,
			[]() -> ::testing::Test* { return new FAutomationTestCase<TestType>(); });
		return true;
	}
}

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
