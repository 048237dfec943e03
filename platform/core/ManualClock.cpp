/*
 * Simulated time sits in m_seconds and the timers in a map sorted by due time, so advance() keeps
 * taking the first entry until none is due.
 */
#include "ManualClock.h"

#include <algorithm>

namespace platform {

ManualClock::ManualClock(const QDateTime &start)
    : m_start(start)
{ }

QDateTime ManualClock::now() const
{
    return m_start.addMSecs(static_cast<qint64>(m_seconds * 1000.0));
}

Clock::TimerId ManualClock::schedule(double seconds, std::function<void()> fn)
{
    const TimerId id = ++m_lastId;
    m_timers.emplace(std::make_pair(m_seconds + std::max(0.0, seconds), id), std::move(fn));
    return id;
}

void ManualClock::cancel(TimerId id)
{
    std::erase_if(m_timers, [id](const auto &timer) { return timer.first.second == id; });
}

void ManualClock::advance(double seconds)
{
    const double target = m_seconds + std::max(0.0, seconds);
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        auto first = m_timers.begin();
        // In advance(5) from 0, a timer due at 2 that schedules another after 1 second puts it at
        // 3, so it runs too.
        m_seconds = std::max(m_seconds, first->first.first);
        auto fn = std::move(first->second);
        // Erased before the call, since fn may itself schedule or cancel timers.
        m_timers.erase(first);
        fn();
    }
    m_seconds = target;
}

} // namespace platform
