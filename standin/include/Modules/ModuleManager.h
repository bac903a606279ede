#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

#include <new>

class FDefaultModuleImpl : public IModuleInterface
{
};

// The entry point that the module manager looks up after loading the module's library;
// it returns no object when there is no memory for one. The class is a type name, which cannot
// stand in parentheses after new.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName)                       \
	extern "C" DLLEXPORT IModuleInterface* InitializeModule()                \
	{                                                                        \
		return new (std::nothrow) ModuleImplClass();                         \
	}
// NOLINTEND(bugprone-macro-parentheses)
