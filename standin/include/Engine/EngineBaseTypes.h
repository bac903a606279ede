// Ticking as the engine's world runs it: the kinds of level tick, the groups a frame runs in
// order, and the tick function a component carries.
#pragma once

#include "CoreMinimal.h"

class UActorComponent;

enum ELevelTick
{
	LEVELTICK_TimeOnly = 0,
	LEVELTICK_ViewportsOnly = 1,
	LEVELTICK_All = 2,
	// The world is paused: only tick functions that tick even when paused run.
	LEVELTICK_PauseTick = 3,
};

// A frame runs the groups in this order.
enum ETickingGroup : int
{
	TG_PrePhysics,
	TG_StartPhysics,
	TG_DuringPhysics,
	TG_EndPhysics,
	TG_PostPhysics,
	TG_PostUpdateWork,
	TG_LastDemotable,
	TG_NewlySpawned,
	TG_MAX,
};

struct FTickFunction
{
	ETickingGroup TickGroup = TG_PrePhysics;
	// Off by default, as the engine's: a tick function that may tick says so.
	uint8 bTickEvenWhenPaused : 1;
	uint8 bCanEverTick : 1;
	uint8 bStartWithTickEnabled : 1;

	FTickFunction()
		: bTickEvenWhenPaused(false)
		, bCanEverTick(false)
		, bStartWithTickEnabled(true)
	{
	}
	virtual ~FTickFunction() = default;

	void SetTickFunctionEnable(bool bInEnabled) { bEnabled = bInEnabled; }
	bool IsTickFunctionEnabled() const { return bEnabled; }
	bool IsTickFunctionRegistered() const { return bRegistered; }

private:
	friend class UActorComponent;
	bool bEnabled = false;
	bool bRegistered = false;
};

struct FActorComponentTickFunction : public FTickFunction
{
	UActorComponent* Target = nullptr;
};
