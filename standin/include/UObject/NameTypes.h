#pragma once

#include "Containers/UnrealString.h"

// FName: a case-insensitive name.
class FName
{
public:
	FName() = default;
	FName(const TCHAR* Name)
		: Text(Name)
	{
	}

	bool IsNone() const { return Text.IsEmpty(); }
	FString ToString() const { return Text; }
	bool operator==(const FName& Other) const { return Text == Other.Text; }

private:
	FString Text;
};

inline const FName NAME_None;
