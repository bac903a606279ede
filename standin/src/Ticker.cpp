#include "Containers/Ticker.h"

#include <algorithm>
#include <atomic>

FDelegateHandle::FDelegateHandle(EGenerateNewHandleType)
{
	static std::atomic<uint64> NextID{1};
	ID = NextID++;
}

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker Ticker;
	return Ticker;
}

FDelegateHandle FTSTicker::AddTicker(const TCHAR*, const float InDelay, TFunction<bool(float)> Function)
{
	FElement Element;
	Element.Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
	Element.FireTime = CurrentTime + InDelay;
	Element.DelayTime = InDelay;
	Element.LastFireTime = CurrentTime;
	Element.Function = std::move(Function);
	Elements.push_back(std::move(Element));
	return Elements.back().Handle;
}

void FTSTicker::RemoveTicker(const FDelegateHandle Handle)
{
	std::vector<FElement>& Elements = GetCoreTicker().Elements;
	Elements.erase(std::remove_if(Elements.begin(), Elements.end(), [Handle](const FElement& Element) { return Element.Handle == Handle; }),
		Elements.end());
}

void FTSTicker::Tick(const float DeltaTime)
{
	CurrentTime += DeltaTime;
	// Each due function by its handle: a call may add or remove tickers.
	std::vector<FDelegateHandle> Due;
	for (const FElement& Element : Elements)
	{
		if (Element.FireTime <= CurrentTime)
		{
			Due.push_back(Element.Handle);
		}
	}
	for (const FDelegateHandle Handle : Due)
	{
		const auto Found =
			std::find_if(Elements.begin(), Elements.end(), [Handle](const FElement& Element) { return Element.Handle == Handle; });
		if (Found == Elements.end())
		{
			continue;
		}
		const TFunction<bool(float)> Function = Found->Function;
		const float Elapsed = static_cast<float>(CurrentTime - Found->LastFireTime);
		const bool bAgain = Function(Elapsed);
		const auto Still =
			std::find_if(Elements.begin(), Elements.end(), [Handle](const FElement& Element) { return Element.Handle == Handle; });
		if (Still == Elements.end())
		{
			continue;
		}
		if (bAgain)
		{
			Still->LastFireTime = CurrentTime;
			Still->FireTime = CurrentTime + Still->DelayTime;
		}
		else
		{
			Elements.erase(Still);
		}
	}
}
