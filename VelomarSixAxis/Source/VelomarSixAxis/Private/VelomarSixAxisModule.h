#pragma once

#include "CoreMinimal.h"
#include "Delegates/IDelegateInstance.h"
#include "Modules/ModuleInterface.h"

class FVelomarSixAxisModule : public IModuleInterface
{
public:
	// Ticks the park watch from the core ticker, which runs whatever world is loaded.
	virtual void StartupModule() override;
	// Brings the platform home before the module goes.
	virtual void ShutdownModule() override;

private:
	FDelegateHandle ParkWatchTicker;
};
