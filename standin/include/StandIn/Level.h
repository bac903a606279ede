// Stand-in only: a level's life as the engine runs it, for tests. Actors are spawned with their
// components registered; BeginPlay registers each component's tick function and begins its play;
// a frame dilates and clamps the game's delta as the world's settings say, runs the tick groups
// in order (only what ticks even when paused, when paused), then the core ticker with the real
// delta; an actor leaves by EndPlay with its reason, its components after it, and ticks no more.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace StandIn
{
	class FLevel
	{
	public:
		FLevel() = default;
		// A level still playing is unloaded, as a level transition unloads the world.
		~FLevel();
		FLevel(const FLevel&) = delete;
		FLevel& operator=(const FLevel&) = delete;

		UWorld& GetWorld() { return World; }

		AActor& SpawnActor();
		// Created and registered; begins play at once in an actor that has.
		template <typename TComponent>
		TComponent& AddComponent(AActor& Owner)
		{
			static_assert(std::is_base_of_v<UActorComponent, TComponent>);
			auto Made = std::make_unique<TComponent>();
			TComponent& Component = *Made;
			Register(Owner, std::move(Made));
			return Component;
		}

		// Every actor that has not begun play begins it.
		void BeginPlay();
		// One frame of RealDeltaSeconds of the engine's loop.
		void Frame(float RealDeltaSeconds);
		void SetPaused(bool bPaused) { bPausedNext = bPaused; }

		// The actor ends play with Reason (destroyed, streamed out) and leaves the level.
		void RemoveActor(AActor& Actor, EEndPlayReason::Type Reason);
		// Every actor ends play with Reason and leaves: the level is gone.
		void EndPlay(EEndPlayReason::Type Reason);

	private:
		void Register(AActor& Owner, std::unique_ptr<UActorComponent> Component);
		void BeginActorPlay(AActor& Actor);
		void TickGroup(ETickingGroup Group, float GameDelta, ELevelTick TickType, bool bPausedFrame);

		UWorld World;
		std::vector<std::unique_ptr<AActor>> Actors;
		bool bPausedNext = false;
	};
}
