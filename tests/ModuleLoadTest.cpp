// Loads the module's library the way the engine's module manager does.
#include "Containers/Ticker.h"
#include "FaultySocketSubsystem.h"
#include "Modules/ModuleInterface.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace
{
	using FInitializeModule = IModuleInterface* (*)();

	// unique_ptr calls this only for a non-null handle, so a failed dlopen closes nothing.
	struct FLibraryCloser
	{
		void operator()(void* Handle) const { ::dlclose(Handle); }
	};
	using FLibrary = std::unique_ptr<void, FLibraryCloser>;

	FLibrary OpenModuleLibrary()
	{
		// RTLD_NOW resolves undefined functions at once, so a missing one fails the load here
		// rather than at a later call. RTLD_LOCAL keeps the library's symbols out of later lookups
		// by other libraries.
		return FLibrary(::dlopen(VELOMAR_MODULE_LIBRARY, RTLD_NOW | RTLD_LOCAL));
	}
}

TEST(ModuleLoad, InitializeModuleReturnsTheModuleObject)
{
	const FLibrary Library = OpenModuleLibrary();
	ASSERT_TRUE(Library) << ::dlerror();
	const auto Initialize = reinterpret_cast<FInitializeModule>(::dlsym(Library.get(), "InitializeModule"));
	ASSERT_NE(Initialize, nullptr) << "InitializeModule is exported";

	// Declared after Library and so destroyed before it: the module's destructor has to run while
	// its code is still mapped.
	const std::unique_ptr<IModuleInterface> Module(Initialize());
	ASSERT_TRUE(Module);
	Module->StartupModule();
	Module->PostLoadCallback();
	EXPECT_TRUE(Module->SupportsDynamicReloading());
	EXPECT_TRUE(Module->SupportsAutomaticShutdown());
	EXPECT_FALSE(Module->IsGameModule());
	Module->PreUnloadCallback();
	Module->ShutdownModule();
	// The engine's loop ticks on after a module shuts down; that tick lets go of the module's
	// removed ticker, whose function is the module's code, before the library is unloaded.
	FTSTicker::GetCoreTicker().Tick(0.0f);
}

TEST(ModuleLoad, ExportsTheClassesAndHidesTheHelpers)
{
	const FLibrary Library = OpenModuleLibrary();
	ASSERT_TRUE(Library) << ::dlerror();
	// Mangled names include the parameter types, such as the final b for SetStopData's bool, so
	// changing a signature means changing its string here.
	const char* const Exported[] = {
		"_ZN12UAxisCommand11SetSendDataE7FVectorS0_",
		"_ZN12UAxisCommand11SetStopDataEb",
		"_ZN10UUDPSender14StartUDPSenderERK7FStringS0_S0_i",
		"_ZN10UUDPSender22ZarnUDPSender_SendByteEPKhi",
		"_ZN10UUDPSender9ScreenMsgERK7FString",
		"_ZN12UAxisCommand13positionLimitE",
	};
	for (const char* Symbol : Exported)
	{
		EXPECT_NE(::dlsym(Library.get(), Symbol), nullptr) << Symbol;
	}
	// dlsym searches only dynamic symbols, so a helper compiled into the library but not exported
	// gives null.
	const char* const Hidden[] = {
		"_ZN14VelomarSixAxis15EncodeAxisValueEdd",
		"_ZN14VelomarSixAxis12ReadIPConfigERK7FString",
	};
	for (const char* Symbol : Hidden)
	{
		EXPECT_EQ(::dlsym(Library.get(), Symbol), nullptr) << Symbol;
	}
}

TEST(ModuleLoad, LoadingAndUnloadingWithoutACallDoesNothing)
{
	// The captures and the descriptor count come before the load, so work done while the library
	// loads is noticed too.
	const TestSupport::FScreenCapture Screen;
	const TestSupport::FLogCapture Log;
	const TestSupport::FFaultySocketSubsystem Recording;
	const int DescriptorsBefore = TestSupport::CountOpenDescriptors();
	{
		const FLibrary Library = OpenModuleLibrary();
		ASSERT_TRUE(Library) << ::dlerror();
		const auto Initialize = reinterpret_cast<FInitializeModule>(::dlsym(Library.get(), "InitializeModule"));
		ASSERT_NE(Initialize, nullptr);
		// The temporary owner destroys the module at the end of this statement, and Library closes
		// at the brace, so the count below is taken after the unload.
		std::unique_ptr<IModuleInterface>(Initialize())->ShutdownModule();
	}
	EXPECT_EQ(TestSupport::CountOpenDescriptors(), DescriptorsBefore);
	EXPECT_EQ(Recording.Calls.Creates, 0);
	EXPECT_EQ(Recording.Calls.Sends, 0);
	EXPECT_TRUE(Screen.Messages().empty());
	EXPECT_TRUE(Log.Lines(TEXT("LogTemp")).empty());
}
