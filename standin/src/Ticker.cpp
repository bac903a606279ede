#include "Containers/Ticker.h"

#include <memory>
#include <utility>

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
		Element->bRemoved = true;
	}
}

void FTSTicker::Tick(const float DeltaTime)
{
	CurrentTime += DeltaTime;
	// By index: a function may add tickers, which run in this same tick; a removed one is let
	// go here, with its function.
	std::vector<TSharedPtr<FElement>> Kept;
	for (std::size_t Index = 0; Index < Elements.size(); ++Index)
	{
		const TSharedPtr<FElement> Element = Elements[Index];
		if (Element->bRemoved)
		{
			continue;
		}
		if (Element->FireTime > CurrentTime)
		{
			Kept.push_back(Element);
			continue;
		}
		if (Element->Function(DeltaTime) && !Element->bRemoved)
		{
			Element->FireTime = CurrentTime + Element->DelayTime;
			Kept.push_back(Element);
		}
	}
	Elements = std::move(Kept);
}
