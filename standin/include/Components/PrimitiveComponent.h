// A component with a body: when it simulates physics, the physics engine's velocity and
// angular velocity; when it does not, the body reports no angular velocity.
#pragma once

#include "Components/SceneComponent.h"
#include "CoreMinimal.h"

class UPrimitiveComponent : public USceneComponent
{
public:
	virtual void SetSimulatePhysics(bool bSimulate) { bSimulatingPhysics = bSimulate; }
	virtual bool IsSimulatingPhysics(FName BoneName = NAME_None) const;
	// Degrees per second, in the world frame, as the physics engine turns the body.
	FVector GetPhysicsAngularVelocityInDegrees(FName BoneName = NAME_None) const;
	void SetPhysicsAngularVelocityInDegrees(FVector NewAngVel, bool bAddToCurrent = false, FName BoneName = NAME_None);

private:
	bool bSimulatingPhysics = false;
	FVector AngularVelocity = FVector(0.0, 0.0, 0.0);
};
