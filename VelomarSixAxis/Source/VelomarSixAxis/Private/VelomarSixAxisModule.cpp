/*
 * Ticks the shared platform while the module is loaded, then finishes it at shutdown.
 */
#include "VelomarSixAxisModule.h"

#include "Modules/ModuleManager.h"
#include "PlatformState.h"
#include "VelomarSixAxisLog.h"

DEFINE_LOG_CATEGORY(LogVelomarSixAxis);

void FVelomarSixAxisModule::StartupModule()
{
	PlatformTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("VelomarSixAxisPlatform"), 0.0f,
		[](float)
		{
			VelomarSixAxis::GetPlatform().Tick();
			// Returning false would remove the ticker after one call.
			return true;
		});
}

void FVelomarSixAxisModule::ShutdownModule()
{
	// The lambda's code lives in this module, so it must not outlast it.
	FTSTicker::RemoveTicker(PlatformTicker);
	VelomarSixAxis::GetPlatform().Finish();
	VelomarSixAxis::GetPlatform().CloseSenderIfHome();
}

IMPLEMENT_MODULE(FVelomarSixAxisModule, VelomarSixAxis)
