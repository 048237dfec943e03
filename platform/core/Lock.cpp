/*
 * Each lock pairs a standard mutex with an atomic holder id, so a thread can recognise its own
 * hold without trying the mutex. The id is stored once the mutex is taken and cleared before its
 * final release.
 */
#include "Lock.h"

#include <QtGlobal>

namespace platform {

void Lock::lock()
{
    if (m_holder.load() == std::this_thread::get_id())
        qFatal("Lock: the holding thread locked it again (it would wait for itself forever)");
    m_mutex.lock();
    m_holder = std::this_thread::get_id();
}

bool Lock::tryLock()
{
    // Trying a std::mutex its own thread already holds is undefined, so the id answers first.
    if (m_holder.load() == std::this_thread::get_id())
        return false;
    if (!m_mutex.try_lock())
        return false;
    m_holder = std::this_thread::get_id();
    return true;
}

void Lock::unlock()
{
    if (m_holder.load() != std::this_thread::get_id()) {
        qWarning("Lock: unlock by a thread that does not hold the lock ignored");
        return;
    }
    // Cleared before the mutex is released: afterwards the next holder may already have stored its
    // id, which this would erase.
    m_holder = std::thread::id();
    m_mutex.unlock();
}

bool Lock::isLocked() const
{
    if (m_holder.load() == std::this_thread::get_id())
        return true;
    // Without this, one probe could meet another's brief hold and report a free lock as held.
    std::lock_guard<std::mutex> probe(m_probe);
    if (!m_mutex.try_lock())
        return true;
    m_mutex.unlock();
    return false;
}

void RecursiveLock::lock()
{
    m_mutex.lock();
    m_holder = std::this_thread::get_id();
    ++m_depth;
}

bool RecursiveLock::tryLock()
{
    if (!m_mutex.try_lock())
        return false;
    m_holder = std::this_thread::get_id();
    ++m_depth;
    return true;
}

void RecursiveLock::unlock()
{
    if (m_holder.load() != std::this_thread::get_id()) {
        qWarning("RecursiveLock: unlock by a thread that does not hold the lock ignored");
        return;
    }
    // After two lock() calls the first unlock leaves depth 1 and keeps the id; the second reaches
    // 0 and clears it.
    if (--m_depth == 0)
        m_holder = std::thread::id();
    m_mutex.unlock();
}

bool RecursiveLock::isLocked() const
{
    if (m_holder.load() == std::this_thread::get_id())
        return false;
    std::lock_guard<std::mutex> probe(m_probe);
    if (!m_mutex.try_lock())
        return true;
    m_mutex.unlock();
    return false;
}

} // namespace platform
