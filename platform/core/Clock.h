#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

// Time and single-shot timers for the whole program, replaceable in tests (ManualClock) so that
// nothing has to wait for real seconds.
class Clock
{
public:
    using TimerId = quint64;

    virtual ~Clock();

    // Seconds on a steady scale, for intervals; never goes back.
    virtual double monotonicSeconds() const = 0;
    // The wall-clock time.
    virtual QDateTime now() const = 0;
    // Runs `fn` once after `seconds` (0 or less: on the next turn) on the calling thread's event loop,
    // which must be running by then. The answer identifies the timer for cancel(); ids are never 0.
    virtual TimerId schedule(double seconds, std::function<void()> fn) = 0;
    // Forgets a timer that has not fired yet; call it on the thread that scheduled the timer.
    virtual void cancel(TimerId id) = 0;

    // The clock in use: the system clock unless a test installed another.
    static Clock &current();
    // Installs a clock (not owned); nullptr goes back to the system clock.
    static void setCurrentForTesting(Clock *clock);
};

} // namespace platform
