// A copyable callable, as the engine's TFunction.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

template <typename FuncType>
class TFunction;

template <typename Ret, typename... ParamTypes>
class TFunction<Ret(ParamTypes...)>
{
public:
	TFunction() = default;
	TFunction(std::nullptr_t) {}
	// Any callable but a TFunction itself, which is copied or moved as it is.
	template <typename FunctorType, typename = std::enable_if_t<!std::is_same_v<std::decay_t<FunctorType>, TFunction>>>
	TFunction(FunctorType&& Functor)
		: Callable(std::forward<FunctorType>(Functor))
	{
	}

	Ret operator()(ParamTypes... Params) const { return Callable(std::forward<ParamTypes>(Params)...); }
	explicit operator bool() const { return static_cast<bool>(Callable); }

private:
	std::function<Ret(ParamTypes...)> Callable;
};
