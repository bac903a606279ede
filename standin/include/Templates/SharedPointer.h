// Shared pointers with atomic reference counts (the engine's ThreadSafe mode).
#pragma once

#include <memory>
#include <utility>

namespace ESPMode
{
	enum class Type
	{
		ThreadSafe,
	};
	inline constexpr Type ThreadSafe = Type::ThreadSafe;
}

// Declared ahead because TSharedPtr's constructor names it. The default Mode stands here and is
// left out of the definition below, since a default template argument may be given only once.
template <typename T, ESPMode::Type Mode = ESPMode::ThreadSafe>
class TSharedRef;

template <typename T, ESPMode::Type Mode = ESPMode::ThreadSafe>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	// Implicit, so a reference can be passed where a pointer is wanted; both then share one
	// reference count.
	template <typename U>
	TSharedPtr(const TSharedRef<U, Mode>& Ref)
		: Pointer(Ref.Pointer)
	{
	}
	explicit TSharedPtr(std::shared_ptr<T> InPointer)
		: Pointer(std::move(InPointer))
	{
	}

	bool IsValid() const { return Pointer != nullptr; }
	explicit operator bool() const { return IsValid(); }
	T* Get() const { return Pointer.get(); }
	T* operator->() const { return Pointer.get(); }
	// The pointer must not be empty here; test IsValid first.
	T& operator*() const { return *Pointer; }
	void Reset() { Pointer.reset(); }

private:
	template <typename, ESPMode::Type>
	friend class TSharedPtr;
	template <typename, ESPMode::Type>
	friend class TWeakPtr;

	std::shared_ptr<T> Pointer;
};

// Refers to a shared object without keeping it alive.
template <typename T, ESPMode::Type Mode = ESPMode::ThreadSafe>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(const TSharedPtr<T, Mode>& Shared)
		: Pointer(Shared.Pointer)
	{
	}

	// The object, or a null pointer once it is gone.
	TSharedPtr<T, Mode> Pin() const { return TSharedPtr<T, Mode>(Pointer.lock()); }
	// The answer may be outdated at once if another thread drops the last reference, so code that
	// goes on to use the object should keep what Pin returns and test that.
	bool IsValid() const { return !Pointer.expired(); }
	void Reset() { Pointer.reset(); }

private:
	std::weak_ptr<T> Pointer;
};

template <typename T, ESPMode::Type Mode>
class TSharedRef
{
public:
	// Never null: the engine treats an empty reference as a fatal error.
	explicit TSharedRef(std::shared_ptr<T> InPointer)
		: Pointer(std::move(InPointer))
	{
	}
	// Serves conversions such as derived to base; a template is never the copy constructor, so the
	// same T uses the implicit one.
	template <typename U>
	TSharedRef(const TSharedRef<U, Mode>& Other)
		: Pointer(Other.Pointer)
	{
	}

	T* operator->() const { return Pointer.get(); }
	T& operator*() const { return *Pointer; }
	T& Get() const { return *Pointer; }

private:
	template <typename, ESPMode::Type>
	friend class TSharedRef;
	template <typename, ESPMode::Type>
	friend class TSharedPtr;

	std::shared_ptr<T> Pointer;
};

// T needs a constructor that std::make_shared can reach: a private one will not do, even when
// called from inside the class.
template <typename T, typename... ArgTypes>
TSharedRef<T> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<T>(std::make_shared<T>(std::forward<ArgTypes>(Args)...));
}
