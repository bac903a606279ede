// The handle by which a bound function is found again to remove it.
#pragma once

#include "HAL/Platform.h"

class FDelegateHandle
{
public:
	enum EGenerateNewHandleType
	{
		GenerateNewHandle
	};

	FDelegateHandle() = default;
	explicit FDelegateHandle(EGenerateNewHandleType);

	bool IsValid() const { return ID != 0; }
	void Reset() { ID = 0; }
	bool operator==(const FDelegateHandle& Rhs) const { return ID == Rhs.ID; }
	bool operator!=(const FDelegateHandle& Rhs) const { return ID != Rhs.ID; }

private:
	uint64 ID = 0;
};
