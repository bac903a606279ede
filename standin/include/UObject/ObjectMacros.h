// Reflection markers. The engine's header tool reads them; on the host they expand to nothing.
#pragma once

#define UCLASS(...)
#define USTRUCT(...)
#define UENUM(...)
#define UMETA(...)
#define UFUNCTION(...)
#define UPROPERTY(...)
#define UPARAM(...)
#define GENERATED_BODY(...)
