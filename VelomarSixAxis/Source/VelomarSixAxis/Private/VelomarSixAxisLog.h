#pragma once

#include "CoreMinimal.h"

// The module's own log category: every failure that the sender shows on screen is also logged
// here, except a send of zero bytes, which keeps the LogTemp error line it has always had.
DECLARE_LOG_CATEGORY_EXTERN(LogVelomarSixAxis, Log, All);
