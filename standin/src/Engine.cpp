/*
 * Turns on-screen debug messages into calls of the engine's handler, and swaps the global GEngine
 * for a scoped one. Each scope keeps the pointer it found and puts it back, so nested scopes must
 * end in reverse order.
 */
#include "Engine/Engine.h"
#include "StandIn/ScopedEngine.h"

#include <utility>

UEngine* GEngine = nullptr;

void UEngine::AddOnScreenDebugMessage(int32 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
	bool bNewerOnTop, const FVector2D& TextScale)
{
	if (Handler)
	{
		Handler(FStandInScreenMessage{Key, TimeToDisplay, DisplayColor, DebugMessage, bNewerOnTop, TextScale});
	}
}

void UEngine::AddOnScreenDebugMessage(uint64 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
	bool bNewerOnTop, const FVector2D& TextScale)
{
	if (Handler)
	{
		// The cast wraps keys beyond int64's range: the largest uint64 arrives as -1.
		Handler(FStandInScreenMessage{static_cast<int64>(Key), TimeToDisplay, DisplayColor, DebugMessage, bNewerOnTop, TextScale});
	}
}

namespace StandIn
{
	FScopedEngine::FScopedEngine(UEngine::FScreenMessageHandler Handler)
		: Engine(std::move(Handler))
		, Previous(GEngine)
	{
		GEngine = &Engine;
	}

	FScopedEngine::~FScopedEngine()
	{
		GEngine = Previous;
	}
}
