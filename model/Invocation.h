#pragma once

// Calling a member function later, on the main thread, or on a new thread, with its arguments.
//
//     asyncPerformSelectorOnMainThread(manager, &ObjectManager::detectionCompleteForPhoto, photoId, boxes);
//     const int n = performSelectorOnMainThread(controller, &Controller::count);
//
// The target is a raw pointer or a std::shared_ptr; a shared_ptr target, and every argument,
// is copied when the call is made, so the call later sees the values of that moment and every object
// passed by shared_ptr stays alive until the call has run. Arguments that must be shared rather than
// copied are passed as std::ref.

#include "MainThread.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace invocation_detail {

template<class T> struct IsSharedPtr : std::false_type
{
};
template<class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type
{
};

template<class Target, class Method, class... Args> auto bindCall(Target &&target, Method method, Args &&...args)
{
    using T = std::decay_t<Target>;
    static_assert(std::is_pointer_v<T> || IsSharedPtr<T>::value, "pass the target as a pointer or a shared_ptr");
    return [target = std::forward<Target>(target), method,
            arguments = std::make_tuple(std::forward<Args>(args)...)]() mutable {
        return std::apply([&](auto &...a) { return std::invoke(method, target, a...); }, arguments);
    };
}

} // namespace invocation_detail

// On the next turn of the calling thread's event loop (the calling thread must run one).
template<class Target, class Method, class... Args>
void asyncPerformSelector(Target &&target, Method method, Args &&...args)
{
    platform::MainThread::performOnNextTurn(
        invocation_detail::bindCall(std::forward<Target>(target), method, std::forward<Args>(args)...));
}

// On the main thread, waiting until it has run; answers the method's result. Runs at once on the main
// thread. Never call it from a thread that the main thread waits for.
template<class Target, class Method, class... Args>
auto performSelectorOnMainThread(Target &&target, Method method, Args &&...args)
{
    return platform::MainThread::performAndWait(
        invocation_detail::bindCall(std::forward<Target>(target), method, std::forward<Args>(args)...));
}

// Queued for the main thread; returns at once. Calls queued from one thread run in that order.
template<class Target, class Method, class... Args>
void asyncPerformSelectorOnMainThread(Target &&target, Method method, Args &&...args)
{
    platform::MainThread::performAsync(
        invocation_detail::bindCall(std::forward<Target>(target), method, std::forward<Args>(args)...));
}

// On a new detached thread; the copied target and arguments are released on that thread when the call
// has returned, as its own scope ends.
template<class Target, class Method, class... Args>
void asyncPerformSelectorOnNewThreadWithAutoreleasePool(Target &&target, Method method, Args &&...args)
{
    platform::MainThread::startDetachedThread(
        invocation_detail::bindCall(std::forward<Target>(target), method, std::forward<Args>(args)...));
}
