#pragma once

#include "Clock.h"

#include <map>
#include <utility>

namespace platform {

// A clock for tests: time stands still until advance() moves it, and advance() runs the timers that
// fall due, in the order of their due times (timers that a timer schedules run too when they fall
// due within the step). Use it on one thread. Install it with Clock::setCurrentForTesting or the
// ManualClock::Installer guard.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2010, 1, 1), QTime(12, 0)));

    double monotonicSeconds() const override { return m_seconds; }
    QDateTime now() const override;
    TimerId schedule(double seconds, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    void advance(double seconds);
    int pendingTimers() const { return static_cast<int>(m_timers.size()); }

    // Installs the clock for the lifetime of the guard.
    class Installer
    {
    public:
        explicit Installer(ManualClock &clock) { Clock::setCurrentForTesting(&clock); }
        ~Installer() { Clock::setCurrentForTesting(nullptr); }
        Installer(const Installer &) = delete;
        Installer &operator=(const Installer &) = delete;
    };

private:
    QDateTime m_start;
    double m_seconds = 0;
    TimerId m_lastId = 0;
    // (due time, id) -> action: ties fire in the order they were scheduled.
    std::map<std::pair<double, TimerId>, std::function<void()>> m_timers;
};

} // namespace platform
