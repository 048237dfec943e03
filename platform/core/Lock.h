#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {

// A plain (non-recursive) lock that knows which thread holds it, so that it can be asked whether it is
// held without undefined behaviour. Usable with std::lock_guard / std::unique_lock.
class Lock
{
public:
    Lock() = default;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    void lock();
    void unlock();
    bool tryLock();
    bool try_lock() { return tryLock(); }

    // Whether some thread holds the lock at this moment (the answer may be stale at once; callers poll it
    // as a flag). A lock held by the calling thread answers true without being touched; otherwise the
    // lock is tried and released at once. Two probes of one lock never interleave.
    bool isLocked() const;

private:
    mutable std::mutex m_mutex;
    mutable std::mutex m_probe;
    std::atomic<std::thread::id> m_holder {};
};

// A lock that its holder may take again; it is free when every lock() has had its unlock().
class RecursiveLock
{
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock &) = delete;
    RecursiveLock &operator=(const RecursiveLock &) = delete;

    void lock();
    void unlock();
    bool tryLock();
    bool try_lock() { return tryLock(); }

    // Whether another thread holds the lock at this moment. A lock held by the calling thread answers
    // false: the caller could take it again.
    bool isLocked() const;

private:
    mutable std::recursive_mutex m_mutex;
    mutable std::mutex m_probe;
    std::atomic<std::thread::id> m_holder {};
    int m_depth = 0; // changed only by the holder
};

} // namespace platform
