// A message to one object, kept for later: the target and the member function, with the
// arguments given when it is invoked. Background work made from an invocation carries its
// target, so a queue can cancel or wait for the work of one object.
#pragma once

#include "Platform/Threads/Operation.h"

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

template <typename Signature>
class Invocation;

template <typename R, typename... Args>
class Invocation<R(Args...)>
{
public:
    Invocation(const void* target, std::function<R(Args...)> call)
        : _target(target), _call(std::move(call))
    {
    }

    // The object the message goes to (identity only).
    const void* target() const { return _target; }

    R invoke(Args... args) const { return _call(std::forward<Args>(args)...); }
    R operator()(Args... args) const { return _call(std::forward<Args>(args)...); }

private:
    const void* _target;
    std::function<R(Args...)> _call;
};

// Nothing when the target or the member function is missing; otherwise an invocation that
// sends that message to the target. The target is not owned: it must outlive the invocation.
template <typename T, typename R, typename... Args>
std::optional<Invocation<R(Args...)>> invocationForTarget(T* target, R (T::*selector)(Args...))
{
    if (!target || !selector)
        return std::nullopt;
    return Invocation<R(Args...)>(target, [target, selector](Args... args) -> R {
        return (target->*selector)(std::forward<Args>(args)...);
    });
}

template <typename T, typename R, typename... Args>
std::optional<Invocation<R(Args...)>> invocationForTarget(const T* target,
                                                          R (T::*selector)(Args...) const)
{
    if (!target || !selector)
        return std::nullopt;
    return Invocation<R(Args...)>(target, [target, selector](Args... args) -> R {
        return (target->*selector)(std::forward<Args>(args)...);
    });
}

// An operation that invokes the invocation with the given arguments (copied now); its target
// is the invocation's.
template <typename R, typename... Args, typename... Given>
std::shared_ptr<Operation> invocationOperation(const Invocation<R(Args...)>& invocation,
                                               Given&&... arguments)
{
    return std::make_shared<Operation>(
        [invocation, bound = std::make_tuple(std::forward<Given>(arguments)...)]() mutable {
            std::apply([&invocation](auto&... a) { invocation.invoke(a...); }, bound);
        },
        invocation.target());
}
