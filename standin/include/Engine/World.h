// The world a level plays in: the game's delta of the frame and whether it is paused.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/Object.h"

namespace StandIn
{
	class FLevel;
}

class UWorld : public UObject
{
public:
	// The frame's game delta: dilated and clamped, and as long paused as not.
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	bool IsPaused() const { return bPaused; }
	AWorldSettings* GetWorldSettings() { return &Settings; }

private:
	friend class StandIn::FLevel;
	AWorldSettings Settings;
	float DeltaTimeSeconds = 0.0f;
	bool bPaused = false;
};
