/*
 * Keeps atomic flags, a thread count for each worker and the id of one pending timer, and emits
 * changed() when an answer drawn from them flips. Flags and counts may change on worker threads,
 * while the timer is set and cancelled on the main thread. Each enter() needs its leave(), or
 * settled() stays false.
 */
#include "WorkerActivity.h"

#include <MainThread.h>

using platform::MainThread;

WorkerActivity::~WorkerActivity()
{
    if (const platform::Clock::TimerId scheduled = m_scheduledDetection.load())
        MainThread::cancelDelayedPerform(scheduled);
}

bool WorkerActivity::settled() const
{
    if (importing() || synchronising() || detecting() || detectionScheduled())
        return false;
    for (const std::atomic<int> &threads : m_busy)
        if (threads.load() > 0)
            return false;
    return true;
}

bool WorkerActivity::claimImport()
{
    // The exchange tests and takes the place in one step, so of two callers at once just one gets
    // true.
    if (m_importing.exchange(true))
        return false;
    emit changed();
    return true;
}

void WorkerActivity::set(std::atomic<bool> &flag, bool value)
{
    if (flag.exchange(value) != value)
        emit changed();
}

void WorkerActivity::setImporting(bool importing)
{
    set(m_importing, importing);
}

void WorkerActivity::setSynchronising(bool synchronising)
{
    set(m_synchronising, synchronising);
}

void WorkerActivity::setDetecting(bool detecting)
{
    set(m_detecting, detecting);
}

void WorkerActivity::enter(Worker worker)
{
    // A second thread of the same worker takes the count from 1 to 2 and sends no signal.
    if (m_busy[index(worker)]++ == 0)
        emit changed();
}

void WorkerActivity::leave(Worker worker)
{
    if (--m_busy[index(worker)] == 0)
        emit changed();
}

void WorkerActivity::scheduleDetection(double seconds, std::function<void()> detect)
{
    Q_ASSERT(MainThread::isMainThread());
    const bool wasScheduled = detectionScheduled();
    if (wasScheduled)
        MainThread::cancelDelayedPerform(m_scheduledDetection);
    m_scheduledDetection = MainThread::performAfterDelay(seconds, [this, detect = std::move(detect)] {
        // Cleared before detect runs, so that detect may schedule again without its new id being
        // wiped.
        m_scheduledDetection = 0;
        emit changed();
        if (detect)
            detect();
    });
    if (!wasScheduled)
        emit changed();
}

void WorkerActivity::cancelScheduledDetection()
{
    Q_ASSERT(MainThread::isMainThread());
    const platform::Clock::TimerId scheduled = m_scheduledDetection.exchange(0);
    if (!scheduled)
        return;
    MainThread::cancelDelayedPerform(scheduled);
    emit changed();
}
