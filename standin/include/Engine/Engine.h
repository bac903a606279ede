#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include <functional>

// One call of AddOnScreenDebugMessage, with every parameter as passed.
struct FStandInScreenMessage
{
	int64 Key = 0;
	float TimeToDisplay = 0.0f;
	FColor DisplayColor;
	FString DebugMessage;
	bool bNewerOnTop = false;
	FVector2D TextScale;
};

class UEngine : public UObject
{
public:
	// Stand-in only: there is no game view on the host, so each message goes to Handler.
	using FScreenMessageHandler = std::function<void(const FStandInScreenMessage&)>;

	UEngine() = default;
	explicit UEngine(FScreenMessageHandler InHandler)
		: Handler(std::move(InHandler))
	{
	}

	void AddOnScreenDebugMessage(int32 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
		bool bNewerOnTop = true, const FVector2D& TextScale = FVector2D::UnitVector);
	void AddOnScreenDebugMessage(uint64 Key, float TimeToDisplay, FColor DisplayColor, const FString& DebugMessage,
		bool bNewerOnTop = true, const FVector2D& TextScale = FVector2D::UnitVector);

private:
	FScreenMessageHandler Handler;
};

// May be null: before the engine starts, or in a process without one.
extern UEngine* GEngine;
