// A component of an actor: registered, then BeginPlay, then TickComponent each frame in its tick
// group while its tick is enabled, then EndPlay with the reason, as the engine's world runs it.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class AActor;
class UWorld;

namespace StandIn
{
	class FLevel;
}

class UActorComponent : public UObject
{
public:
	UActorComponent();

	FActorComponentTickFunction PrimaryComponentTick;

	AActor* GetOwner() const { return Owner; }
	UWorld* GetWorld() const;
	bool IsRegistered() const { return bRegistered; }
	bool HasBegunPlay() const { return bHasBegunPlay; }

	// An override calls the component's own, as the engine checks.
	virtual void BeginPlay();
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);
	virtual void TickComponent(float DeltaTime, enum ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction);

	virtual void SetComponentTickEnabled(bool bEnabled);
	virtual bool IsComponentTickEnabled() const;
	// The tick function enters the level at the actor's BeginPlay, when it may ever tick.
	void RegisterAllComponentTickFunctions(bool bRegister);

private:
	friend class StandIn::FLevel;

	AActor* Owner = nullptr;
	bool bRegistered = false;
	bool bHasBegunPlay = false;
};
