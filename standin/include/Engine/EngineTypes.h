// Why an actor or a component ends play.
#pragma once

#include "CoreMinimal.h"

namespace EEndPlayReason
{
	enum Type : int
	{
		// The actor or the component was destroyed.
		Destroyed,
		// The world is unloaded for a level transition.
		LevelTransition,
		// Play In Editor ends.
		EndPlayInEditor,
		// The actor's level is streamed out.
		RemovedFromWorld,
		// The application quits.
		Quit,
	};
}
