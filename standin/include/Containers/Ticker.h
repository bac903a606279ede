// Functions called on every tick of the engine's loop, whatever world is loaded or none.
#pragma once

#include "CoreTypes.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

#include <vector>

class FTSTicker
{
private:
	struct FElement;

public:
	using FDelegateHandle = TWeakPtr<FElement>;

	// The ticker that the engine's loop ticks every frame, on the game thread.
	static FTSTicker& GetCoreTicker();

	// Calls Function, with the delta time of the tick, once InDelay seconds have passed, and
	// again each InDelay after that for as long as it returns true.
	FDelegateHandle AddTicker(const TCHAR* InName, float InDelay, TFunction<bool(float)> Function);
	// Whichever ticker it was added to, the function is not called again; it is let go at
	// that ticker's next tick.
	static void RemoveTicker(FDelegateHandle Handle);

	void Tick(float DeltaTime);

private:
	struct FElement
	{
		double FireTime = 0.0;
		float DelayTime = 0.0f;
		bool bRemoved = false;
		TFunction<bool(float)> Function;
	};

	double CurrentTime = 0.0;
	std::vector<TSharedPtr<FElement>> Elements;
};
