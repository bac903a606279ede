/*
 * Runs the life of actors and components: registering, beginning play, ticking and ending play.
 * FLevel owns the actors and an actor its components, so calls go from level to actor to
 * component. The base UActorComponent methods keep the flag by which AActor checks that an
 * override routed to them. A frame fixes the game's delta first, then runs the tick groups, then
 * the core ticker. A component must be registered before it begins play, and must have begun play
 * before it ends it.
 */
#include "Components/ActorComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Containers/Ticker.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
#include "Math/UnrealMathUtility.h"
#include "StandIn/FatalError.h"
#include "StandIn/Level.h"

#include <algorithm>

UActorComponent::UActorComponent()
{
	PrimaryComponentTick.Target = this;
}

UWorld* UActorComponent::GetWorld() const
{
	return Owner != nullptr ? Owner->GetWorld() : nullptr;
}

// As the engine checks: play begins once, on a registered component, and an override routes here.
void UActorComponent::BeginPlay()
{
	if (!bRegistered || bHasBegunPlay)
	{
		StandIn::FatalError(TEXT("UActorComponent::BeginPlay on a component unregistered or playing already"));
	}
	bHasBegunPlay = true;
}

void UActorComponent::EndPlay(const EEndPlayReason::Type)
{
	if (!bHasBegunPlay)
	{
		StandIn::FatalError(TEXT("UActorComponent::EndPlay on a component that has not begun play"));
	}
	// Lets play begin again later, and shows AActor::EndPlay that an override routed here.
	bHasBegunPlay = false;
}

void UActorComponent::TickComponent(float, ELevelTick, FActorComponentTickFunction*)
{
	if (!bRegistered)
	{
		StandIn::FatalError(TEXT("UActorComponent::TickComponent on an unregistered component"));
	}
}

void UActorComponent::SetComponentTickEnabled(const bool bEnabled)
{
	if (PrimaryComponentTick.bCanEverTick)
	{
		PrimaryComponentTick.SetTickFunctionEnable(bEnabled);
	}
}

bool UActorComponent::IsComponentTickEnabled() const
{
	return PrimaryComponentTick.IsTickFunctionEnabled();
}

void UActorComponent::RegisterAllComponentTickFunctions(const bool bRegister)
{
	if (!bRegister)
	{
		// Enough to stop the ticks, since FLevel::TickGroup runs registered functions only; the
		// enabled state stays as it was.
		PrimaryComponentTick.bRegistered = false;
		return;
	}
	if (PrimaryComponentTick.bCanEverTick)
	{
		// An enable made before registration is kept, even with bStartWithTickEnabled false. With
		// it true, the function is enabled here even if it was switched off before.
		PrimaryComponentTick.SetTickFunctionEnable(PrimaryComponentTick.bStartWithTickEnabled || PrimaryComponentTick.IsTickFunctionEnabled());
		PrimaryComponentTick.bRegistered = true;
	}
}

bool UPrimitiveComponent::IsSimulatingPhysics(FName) const
{
	return bSimulatingPhysics;
}

FVector UPrimitiveComponent::GetPhysicsAngularVelocityInDegrees(FName) const
{
	return AngularVelocity;
}

void UPrimitiveComponent::SetPhysicsAngularVelocityInDegrees(const FVector NewAngVel, const bool bAddToCurrent, FName)
{
	// Only a simulated body takes a velocity.
	if (!bSimulatingPhysics)
	{
		return;
	}
	// With (0, 0, 90) current and (0, 0, 45) given, adding leaves (0, 0, 135) and replacing leaves
	// (0, 0, 45).
	AngularVelocity = bAddToCurrent
		? FVector(AngularVelocity.X + NewAngVel.X, AngularVelocity.Y + NewAngVel.Y, AngularVelocity.Z + NewAngVel.Z)
		: NewAngVel;
}

float AWorldSettings::SetTimeDilation(const float NewTimeDilation)
{
	TimeDilation = FMath::Clamp(NewTimeDilation, MinGlobalTimeDilation, MaxGlobalTimeDilation);
	// The value now in force, which differs from the one asked for when that was out of range.
	return TimeDilation;
}

float AWorldSettings::FixupDeltaSeconds(const float DeltaSeconds, float)
{
	// DeltaSeconds arrives already dilated, so the limits are scaled alike: at dilation 0.5 and a
	// maximum frame time of 0.4, a real second comes in as 0.5 and leaves as 0.2.
	const float Dilation = GetEffectiveTimeDilation();
	return FMath::Clamp(DeltaSeconds, MinUndilatedFrameTime * Dilation, MaxUndilatedFrameTime * Dilation);
}

bool AActor::SetRootComponent(USceneComponent* const NewRootComponent)
{
	// Only a component that this actor owns may be its root; null is accepted and leaves the actor
	// without one.
	if (NewRootComponent != nullptr && NewRootComponent->GetOwner() != this)
	{
		return false;
	}
	RootComponent = NewRootComponent;
	return true;
}

FVector AActor::GetVelocity() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentVelocity() : FVector(0.0, 0.0, 0.0);
}

FRotator AActor::GetActorRotation() const
{
	return RootComponent != nullptr ? RootComponent->GetComponentRotation() : FRotator(0.0, 0.0, 0.0);
}

// The actor's play begins its registered components', each with its tick function first.
void AActor::BeginPlay()
{
	// Goes by index and reads the size each time, because a component's BeginPlay may add
	// components and so move the vector's storage. One added meanwhile is begun by this loop:
	// bHasBegunPlay is still false, so FLevel::Register leaves it alone.
	for (std::size_t Index = 0; Index < Components.size(); ++Index)
	{
		UActorComponent& Component = *Components[Index];
		if (Component.IsRegistered() && !Component.HasBegunPlay())
		{
			Component.RegisterAllComponentTickFunctions(true);
			Component.BeginPlay();
			if (!Component.HasBegunPlay())
			{
				StandIn::FatalError(TEXT("A component's BeginPlay did not route to UActorComponent::BeginPlay"));
			}
		}
	}
	bHasBegunPlay = true;
}

void AActor::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	if (!bHasBegunPlay)
	{
		return;
	}
	// Cleared before the loop, so that a nested EndPlay returns at once and a component added
	// meanwhile does not begin play.
	bHasBegunPlay = false;
	for (std::size_t Index = 0; Index < Components.size(); ++Index)
	{
		UActorComponent& Component = *Components[Index];
		if (Component.HasBegunPlay())
		{
			Component.EndPlay(EndPlayReason);
			if (Component.HasBegunPlay())
			{
				StandIn::FatalError(TEXT("A component's EndPlay did not route to UActorComponent::EndPlay"));
			}
		}
	}
}

namespace StandIn
{
	FLevel::~FLevel()
	{
		// Runs before the members are destroyed, so components can still reach World as they end
		// play. After an explicit EndPlay there is nothing left to do.
		EndPlay(EEndPlayReason::LevelTransition);
	}

	AActor& FLevel::SpawnActor()
	{
		Actors.push_back(std::make_unique<AActor>());
		Actors.back()->World = &World;
		return *Actors.back();
	}

	void FLevel::Register(AActor& Owner, std::unique_ptr<UActorComponent> Component)
	{
		// Taken before the move below, which leaves Component null.
		UActorComponent& Registered = *Component;
		Registered.Owner = &Owner;
		// Must precede BeginPlay, which treats an unregistered component as fatal.
		Registered.bRegistered = true;
		Owner.Components.push_back(std::move(Component));
		if (Owner.HasActorBegunPlay())
		{
			Registered.RegisterAllComponentTickFunctions(true);
			Registered.BeginPlay();
		}
	}

	void FLevel::BeginPlay()
	{
		for (std::size_t Index = 0; Index < Actors.size(); ++Index)
		{
			if (!Actors[Index]->HasActorBegunPlay())
			{
				Actors[Index]->BeginPlay();
			}
		}
	}

	void FLevel::Frame(const float RealDeltaSeconds)
	{
		// A change of pause made during a frame takes hold at the next one, so all tick groups of
		// a frame see the same state.
		World.bPaused = bPausedNext;
		AWorldSettings& Settings = World.Settings;
		const float GameDelta = Settings.FixupDeltaSeconds(RealDeltaSeconds * Settings.GetEffectiveTimeDilation(), RealDeltaSeconds);
		World.DeltaTimeSeconds = GameDelta;
		if (World.bPaused)
		{
			for (int32 Group = TG_PrePhysics; Group < TG_NewlySpawned; ++Group)
			{
				TickGroup(static_cast<ETickingGroup>(Group), GameDelta, LEVELTICK_PauseTick, true);
			}
		}
		else
		{
			for (int32 Group = TG_PrePhysics; Group < TG_NewlySpawned; ++Group)
			{
				TickGroup(static_cast<ETickingGroup>(Group), GameDelta, LEVELTICK_All, false);
			}
		}
		FTSTicker::GetCoreTicker().Tick(RealDeltaSeconds);
	}

	void FLevel::TickGroup(const ETickingGroup Group, const float GameDelta, const ELevelTick TickType, const bool bPausedFrame)
	{
		// Indexes stay usable when a tick spawns actors or adds components, where iterators might
		// not.
		for (std::size_t ActorIndex = 0; ActorIndex < Actors.size(); ++ActorIndex)
		{
			AActor& Actor = *Actors[ActorIndex];
			for (std::size_t Index = 0; Index < Actor.Components.size(); ++Index)
			{
				UActorComponent& Component = *Actor.Components[Index];
				FActorComponentTickFunction& Tick = Component.PrimaryComponentTick;
				const bool bRuns = Tick.IsTickFunctionRegistered() && Tick.IsTickFunctionEnabled() && Tick.TickGroup == Group &&
					(!bPausedFrame || Tick.bTickEvenWhenPaused);
				if (bRuns)
				{
					// The actor's own dilation comes on top of the world's: a game delta of 0.02
					// with CustomTimeDilation 0.5 reaches the component as 0.01.
					Component.TickComponent(GameDelta * Actor.CustomTimeDilation, TickType, &Tick);
				}
			}
		}
	}

	void FLevel::RemoveActor(AActor& Actor, const EEndPlayReason::Type Reason)
	{
		// Play ends while the components are still registered and owned. An actor that has not
		// begun play skips this step but leaves the level all the same.
		Actor.EndPlay(Reason);
		for (const std::unique_ptr<UActorComponent>& Component : Actor.Components)
		{
			Component->RegisterAllComponentTickFunctions(false);
			Component->bRegistered = false;
		}
		// Destroys the actor and the components it owns, so the caller's reference must not be
		// used afterwards.
		std::erase_if(Actors, [&Actor](const std::unique_ptr<AActor>& Held) { return Held.get() == &Actor; });
	}

	void FLevel::EndPlay(const EEndPlayReason::Type Reason)
	{
		// Takes the front anew each round, since a removal shifts the vector; actors spawned while
		// others end play are removed too.
		while (!Actors.empty())
		{
			RemoveActor(*Actors.front(), Reason);
		}
	}
}
