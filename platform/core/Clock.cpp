/*
 * Provides the clock that callers reach through Clock::current(): one based on Qt timers, unless a
 * test has put its own in place. Each scheduled call is a single-shot QTimer, found again by its
 * id in a table under a mutex, and leaves that table when it fires or is cancelled. A timer
 * belongs to the thread that scheduled it and needs that thread's event loop to fire.
 */
#include "Clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace platform {

namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }

    double monotonicSeconds() const override { return m_elapsed.nsecsElapsed() / 1e9; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    TimerId schedule(double seconds, std::function<void()> fn) override
    {
        const TimerId id = ++m_lastId;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
            // The id is forgotten before fn runs, so a cancel() of it from inside fn finds
            // nothing. Deletion is deferred because the timer is still emitting its signal here.
            forget(id);
            timer->deleteLater();
            fn();
        });
        {
            QMutexLocker locker(&m_mutex);
            m_timers.insert(id, timer);
        }
        // Rounding up keeps a short wait from becoming none: 0.0004 s gives 1 ms. Negative times
        // count as 0, and the upper bound is the largest int, which start() takes.
        const double ms = std::ceil(std::max(0.0, seconds) * 1000.0);
        timer->start(static_cast<int>(std::min(ms, 2147483647.0)));
        return id;
    }

    void cancel(TimerId id) override
    {
        QPointer<QTimer> timer;
        {
            QMutexLocker locker(&m_mutex);
            // An unknown, fired or already cancelled id yields a null pointer, and the call does
            // nothing.
            timer = m_timers.take(id);
        }
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    void forget(TimerId id)
    {
        QMutexLocker locker(&m_mutex);
        m_timers.remove(id);
    }

    QElapsedTimer m_elapsed;
    std::atomic<TimerId> m_lastId {0};
    QMutex m_mutex;
    QHash<TimerId, QPointer<QTimer>> m_timers;
};

std::atomic<Clock *> testClock {nullptr};

} // namespace

Clock::~Clock() = default;

Clock &Clock::current()
{
    if (Clock *clock = testClock.load())
        return *clock;
    static SystemClock systemClock;
    return systemClock;
}

// Only the pointer is stored, so the caller keeps the clock alive while it is set; null brings the
// system clock back.
void Clock::setCurrentForTesting(Clock *clock)
{
    testClock.store(clock);
}

} // namespace platform
