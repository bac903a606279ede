#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

#include <new>

class FDefaultModuleImpl : public IModuleInterface
{
};

// The entry point that the module manager looks up after loading the module's library;
// it returns no object when there is no memory for one.
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName)                       \
	extern "C" DLLEXPORT IModuleInterface* InitializeModule()                \
	{                                                                        \
		return new (std::nothrow) ModuleImplClass();                         \
	}
