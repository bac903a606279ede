// TArray: the engine's contiguous array, with a signed 32-bit count.
#pragma once

#include "HAL/Platform.h"

#include <utility>
#include <vector>

// Wraps std::vector so that counts and indices are int32; signed values are cast to size_t only
// where the vector needs them.
template <typename T>
class TArray
{
public:
	using ElementType = T;

	TArray() = default;
	TArray(std::initializer_list<T> Items)
		: Elements(Items)
	{
	}

	int32 Num() const { return static_cast<int32>(Elements.size()); }
	bool IsEmpty() const { return Elements.empty(); }
	T* GetData() { return Elements.data(); }
	const T* GetData() const { return Elements.data(); }

	// Returns the index of the new element, so the first Add on an empty array gives 0. Growth may
	// reallocate, which invalidates earlier GetData pointers, references and iterators.
	int32 Add(const T& Item)
	{
		Elements.push_back(Item);
		return Num() - 1;
	}
	int32 Add(T&& Item)
	{
		Elements.push_back(std::move(Item));
		return Num() - 1;
	}
	// Items must not point into this array, because the vector's range insert forbids it. A zero
	// or negative Count leaves the array unchanged and Items unread.
	void Append(const T* Items, int32 Count)
	{
		if (Count > 0)
		{
			Elements.insert(Elements.end(), Items, Items + Count);
		}
	}
	void SetNumUninitialized(int32 NewNum) { Elements.resize(static_cast<std::size_t>(NewNum)); }
	void Reset() { Elements.clear(); }
	void Empty() { Elements = {}; }

	// No bounds check: Index must lie in 0..Num()-1.
	T& operator[](int32 Index) { return Elements[static_cast<std::size_t>(Index)]; }
	const T& operator[](int32 Index) const { return Elements[static_cast<std::size_t>(Index)]; }

	auto begin() { return Elements.begin(); }
	auto end() { return Elements.end(); }
	auto begin() const { return Elements.begin(); }
	auto end() const { return Elements.end(); }

	bool operator==(const TArray& Other) const { return Elements == Other.Elements; }

private:
	std::vector<T> Elements;
};
