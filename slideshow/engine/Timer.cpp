/*
 * Reads the clock installed for the calling thread, or the platform's monotonic clock without one.
 */
#include "Timer.h"

#include <Clock.h>

namespace {
thread_local std::function<double()> t_source;
}

double Timer::getCurrentTime()
{
    return t_source ? t_source() : platform::Clock::current().monotonicSeconds();
}

void Timer::setTimeSource(std::function<double()> source)
{
    t_source = std::move(source);
}
