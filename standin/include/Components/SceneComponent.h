// A component with a place in the world: its rotation and its velocity.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"

class USceneComponent : public UActorComponent
{
public:
	// Set by whatever moves the component; GetComponentVelocity reports it.
	FVector ComponentVelocity = FVector(0.0, 0.0, 0.0);

	virtual FVector GetComponentVelocity() const { return ComponentVelocity; }
	FRotator GetComponentRotation() const { return WorldRotation; }
	void SetWorldRotation(const FRotator& NewRotation) { WorldRotation = NewRotation; }

private:
	FRotator WorldRotation;
};
