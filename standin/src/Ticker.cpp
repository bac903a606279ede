#include "Containers/Ticker.h"

#include <algorithm>
#include <memory>

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker Ticker;
	return Ticker;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const TCHAR*, const float InDelay, TFunction<bool(float)> Function)
{
	const TSharedPtr<FElement> Element(std::make_shared<FElement>());
	Element->FireTime = CurrentTime + InDelay;
	Element->DelayTime = InDelay;
	Element->LastFireTime = CurrentTime;
	Element->Function = std::move(Function);
	Elements.push_back(Element);
	return FDelegateHandle(Element);
}

// By value: the engine's signature.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void FTSTicker::RemoveTicker(const FDelegateHandle Handle)
{
	if (const TSharedPtr<FElement> Element = Handle.Pin())
	{
		// The function goes now, not at the next tick: it may be code of a module about to
		// be unloaded.
		Element->bRemoved = true;
		Element->Function = nullptr;
	}
}

void FTSTicker::Tick(const float DeltaTime)
{
	CurrentTime += DeltaTime;
	// A copy: a call may add tickers, or remove any.
	const std::vector<TSharedPtr<FElement>> Due = Elements;
	for (const TSharedPtr<FElement>& Element : Due)
	{
		if (Element->bRemoved || Element->FireTime > CurrentTime)
		{
			continue;
		}
		const float Elapsed = static_cast<float>(CurrentTime - Element->LastFireTime);
		// Called through a copy, which a removal from within the call leaves alone.
		const TFunction<bool(float)> Function = Element->Function;
		if (Function(Elapsed))
		{
			Element->LastFireTime = CurrentTime;
			Element->FireTime = CurrentTime + Element->DelayTime;
		}
		else
		{
			Element->bRemoved = true;
		}
	}
	Elements.erase(
		std::remove_if(Elements.begin(), Elements.end(), [](const TSharedPtr<FElement>& Element) { return Element->bRemoved; }), Elements.end());
}
