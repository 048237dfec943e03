/*
 * Reads a wall clock and the thread's processor clock at construction and destruction, and adds
 * the differences to a StageTime that must outlive the object.
 */
#include "StageClock.h"

#include <time.h>

namespace {

qint64 wallNanoseconds()
{
    timespec now {};
    // Monotonic, so setting the system's date cannot distort a measured interval.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

double StageClock::threadProcessorSeconds()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

StageClock::StageClock(StageTime &into)
    : m_into(into)
    , m_wallStart(wallNanoseconds())
    , m_processorStart(threadProcessorSeconds())
{ }

StageClock::~StageClock()
{
    m_into.wallSeconds += double(wallNanoseconds() - m_wallStart) / 1e9;
    // Meaningful only on the constructing thread, since each thread has its own processor clock.
    m_into.processorSeconds += threadProcessorSeconds() - m_processorStart;
    ++m_into.passes;
}
