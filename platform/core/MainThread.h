#pragma once

#include "Clock.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// Running code on the main thread (the thread of the Qt event loop, our run loop) and on new threads.
//
// Nothing here processes events. A closure handed to the main thread runs only when the main thread is
// back in its event loop, or in a nested loop that the caller runs on purpose. A blocking animation
// repaints synchronously and never turns the event loop, so queued, next-turn and delayed performs
// wait until it has ended: workers cannot change the library under an animating view. Keep it that
// way: no function here may call processEvents or start a local event loop.
class MainThread
{
public:
    static bool isMainThread();

    // Runs `fn` on the main thread and waits until it has run, answering its result (exceptions are
    // rethrown in the caller). On the main thread itself `fn` runs at once. Must not be called from a
    // thread that the main thread is waiting for, nor after the main event loop has stopped: the caller
    // would wait forever.
    template<class F> static std::invoke_result_t<F> performAndWait(F &&fn);

    // Queues `fn` for the main thread and returns at once. Queued closures run in the order queued.
    static void performAsync(std::function<void()> fn);

    // Runs `fn` on the next turn of the calling thread's event loop (in order with performAsync when
    // called on the main thread).
    static void performOnNextTurn(std::function<void()> fn);

    // Runs `fn` on the calling thread's event loop after `seconds`, through Clock::current() (tests
    // install a ManualClock). The answer cancels it through cancelDelayedPerform.
    static Clock::TimerId performAfterDelay(double seconds, std::function<void()> fn);
    static void cancelDelayedPerform(Clock::TimerId id);

    // Starts a detached thread that runs `fn` in its own scope; everything `fn` captured is released
    // on that thread when it ends.
    static void startDetachedThread(std::function<void()> fn);

    // Makes the main event loop wake up and look at its queue.
    static void wakeUp();

    // Lets go of the performs still queued for the main thread, without running them, once its event loop has
    // ended for good. Call it before the application object goes: that deletes what is still queued while it
    // holds its queue's lock, and a perform holding the last reference to a window would then wait for that
    // lock for ever as the window takes its own queued events away.
    static void dropPendingPerforms();

private:
    static void runBlocking(const std::function<void()> &fn);
};

template<class F> std::invoke_result_t<F> MainThread::performAndWait(F &&fn)
{
    using R = std::invoke_result_t<F>;
    if (isMainThread())
        return std::forward<F>(fn)();
    if constexpr (std::is_void_v<R>) {
        runBlocking([&fn] { fn(); });
    } else {
        std::optional<R> result;
        runBlocking([&fn, &result] { result.emplace(fn()); });
        return std::move(*result);
    }
}

} // namespace platform
