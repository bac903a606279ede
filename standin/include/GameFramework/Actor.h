// An actor: its root component's rotation and velocity, its components and its own time dilation.
#pragma once

#include "Components/SceneComponent.h"
#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

#include <memory>
#include <vector>

class UWorld;

namespace StandIn
{
	class FLevel;
}

class AActor : public UObject
{
public:
	// Multiplies the world's delta for this actor's ticks.
	float CustomTimeDilation = 1.0f;

	USceneComponent* GetRootComponent() const { return RootComponent; }
	bool SetRootComponent(USceneComponent* NewRootComponent);
	// The root component's; none without one.
	FVector GetVelocity() const;
	FRotator GetActorRotation() const;
	UWorld* GetWorld() const { return World; }
	bool HasActorBegunPlay() const { return bHasBegunPlay; }

	virtual void BeginPlay();
	virtual void EndPlay(const EEndPlayReason::Type EndPlayReason);

private:
	friend class StandIn::FLevel;
	UWorld* World = nullptr;
	USceneComponent* RootComponent = nullptr;
	std::vector<std::unique_ptr<UActorComponent>> Components;
	bool bHasBegunPlay = false;
};
