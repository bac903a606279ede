#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Modules/ModuleInterface.h"

class FVelomarSixAxisModule : public IModuleInterface
{
public:
	// Watches the platform from the core ticker, which runs whatever world is loaded.
	void StartupModule() override;
	// Brings the platform home before the module goes.
	void ShutdownModule() override;

private:
	FTSTicker::FDelegateHandle PlatformTicker;
};
