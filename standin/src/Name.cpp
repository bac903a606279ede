/*
 * Stores each name's text once and gives it an index, so that FName compares integers. One mutex
 * guards both the texts and the map from lower-cased text to index.
 */
#include "UObject/NameTypes.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
	// The process's name table: entry 0 is None. Names are never removed, as in the engine.
	class FNameTable
	{
	public:
		static FNameTable& Get()
		{
			static FNameTable Table;
			return Table;
		}

		int32 Find(const TCHAR* Name)
		{
			if (Name == nullptr || *Name == 0)
			{
				return 0;
			}
			std::u16string Key(Name);
			for (char16_t& Character : Key)
			{
				// Folds ASCII letters only; other letters that differ in case make different
				// names.
				Character = (Character >= u'A' && Character <= u'Z') ? static_cast<char16_t>(Character - u'A' + u'a') : Character;
			}
			const std::lock_guard Lock(Mutex);
			// A new name's index is its place in Entries: the first after None gets 1, and "FOO"
			// after "Foo" finds that same 1.
			const auto [Found, bAdded] = Indices.try_emplace(std::move(Key), static_cast<int32>(Entries.size()));
			if (bAdded)
			{
				Entries.emplace_back(Name);
			}
			return Found->second;
		}

		FString Text(int32 Index)
		{
			const std::lock_guard Lock(Mutex);
			// Returned by value, copied under the lock, because a later Find may move the entries.
			return Entries[static_cast<std::size_t>(Index)];
		}

	private:
		FNameTable()
		{
			Entries.emplace_back(TEXT("None"));
			Indices.emplace(u"none", 0);
		}

		std::mutex Mutex;
		std::vector<FString> Entries;
		std::unordered_map<std::u16string, int32> Indices;
	};
}

FName::FName(const TCHAR* Name)
	: Index(FNameTable::Get().Find(Name))
{
}

FString FName::ToString() const
{
	return FNameTable::Get().Text(Index);
}
