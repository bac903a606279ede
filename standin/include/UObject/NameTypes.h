#pragma once

#include "Containers/UnrealString.h"

// FName: an index into the process's name table, as the engine's, so that copying or
// comparing a name costs nothing. Names compare without regard to case; ToString gives
// the text as first registered, and "None" for the empty name.
class FName
{
public:
	FName() = default;
	FName(const TCHAR* Name);

	bool IsNone() const { return Index == 0; }
	FString ToString() const;
	bool operator==(const FName& Other) const { return Index == Other.Index; }

private:
	int32 Index = 0;
};

inline const FName NAME_None;
