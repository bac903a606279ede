#include "VelomarSixAxisModule.h"

#include "Modules/ModuleManager.h"
#include "ParkWatch.h"
#include "VelomarSixAxisLog.h"

DEFINE_LOG_CATEGORY(LogVelomarSixAxis);

void FVelomarSixAxisModule::StartupModule()
{
	ParkWatchTicker = FTSTicker::GetCoreTicker().AddTicker(TEXT("VelomarSixAxisParkWatch"), 0.0f,
		[](const float DeltaSeconds)
		{
			VelomarSixAxis::GetParkWatch().Tick(DeltaSeconds);
			return true;
		});
}

void FVelomarSixAxisModule::ShutdownModule()
{
	FTSTicker::RemoveTicker(ParkWatchTicker);
	VelomarSixAxis::GetParkWatch().Finish();
}

IMPLEMENT_MODULE(FVelomarSixAxisModule, VelomarSixAxis)
