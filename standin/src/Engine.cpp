#include "Engine/Engine.h"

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
		Handler(FStandInScreenMessage{static_cast<int64>(Key), TimeToDisplay, DisplayColor, DebugMessage, bNewerOnTop, TextScale});
	}
}
