#include "Modules/ModuleManager.h"
#include "VelomarSixAxisLog.h"

DEFINE_LOG_CATEGORY(LogVelomarSixAxis);

IMPLEMENT_MODULE(FDefaultModuleImpl, VelomarSixAxis)
