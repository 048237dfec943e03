/*
 * Checks what two mutex wrappers answer when probed, tried and unlocked, by the thread that holds
 * them and by others. A helper object keeps a lock taken on a second thread for the length of a
 * scope, and a probe function asks from a short-lived thread that holds nothing. Together they let
 * a test compare both views of the same lock.
 */
#include "Lock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using platform::Lock;
using platform::RecursiveLock;

namespace lock_test {

// Holds a lock on another thread until released.
template<class L> class Holder
{
public:
    explicit Holder(L &lock)
        : m_thread([this, &lock] {
            lock.lock();
            signal(m_holding);
            wait(m_release);
            lock.unlock();
        })
    {
        // Blocks until the other thread has the lock, so the test's next line can count on it
        // being held.
        wait(m_holding);
    }
    ~Holder()
    {
        signal(m_release);
        // The join also waits for the unlock, so the lock is free again when the scope ends.
        m_thread.join();
    }

private:
    void signal(bool &flag)
    {
        std::lock_guard<std::mutex> g(m_m);
        flag = true;
        m_cv.notify_all();
    }
    void wait(bool &flag)
    {
        std::unique_lock<std::mutex> g(m_m);
        m_cv.wait(g, [&] { return flag; });
    }

    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_holding = false;
    bool m_release = false;
    // Declared last: the thread starts in the constructor and uses the mutex, condition variable
    // and flags, which must exist by then.
    std::thread m_thread;
};

template<class L> bool probeFromAnotherThread(L &lock)
{
    bool answer = false;
    std::thread([&] { answer = lock.isLocked(); }).join();
    return answer;
}

TEST(LockTest, ProbeAnswersWithoutDisturbingTheLock)
{
    Lock lock;
    EXPECT_FALSE(lock.isLocked());
    EXPECT_FALSE(lock.isLocked()); // and it is still free
    {
        Holder<Lock> other(lock);
        EXPECT_TRUE(lock.isLocked());
        EXPECT_TRUE(lock.isLocked());
        EXPECT_FALSE(lock.tryLock()); // still held by the other thread
    }
    EXPECT_TRUE(lock.tryLock());
    EXPECT_TRUE(lock.isLocked()); // held by the caller: yes, and the probe does not touch the mutex
    EXPECT_TRUE(probeFromAnotherThread(lock));
    lock.unlock();
    EXPECT_FALSE(probeFromAnotherThread(lock));
}

TEST(LockTest, RecursiveProbeIgnoresTheCallersOwnHold)
{
    RecursiveLock lock;
    EXPECT_FALSE(lock.isLocked());
    {
        Holder<RecursiveLock> other(lock);
        EXPECT_TRUE(lock.isLocked());
        EXPECT_FALSE(lock.tryLock());
    }
    std::lock_guard<RecursiveLock> outer(lock);
    {
        std::lock_guard<RecursiveLock> inner(lock);
        EXPECT_FALSE(lock.isLocked()); // the caller could take it again
        EXPECT_TRUE(probeFromAnotherThread(lock));
    }
    EXPECT_TRUE(probeFromAnotherThread(lock)); // one level is still held
}

TEST(LockTest, UnlockByAThreadThatDoesNotHoldItIsIgnored)
{
    Lock lock;
    lock.lock();
    // The lock must still be held after this, until its owner unlocks it below.
    std::thread([&] { lock.unlock(); }).join();
    EXPECT_TRUE(probeFromAnotherThread(lock));
    lock.unlock();
    EXPECT_FALSE(lock.isLocked());
}

} // namespace lock_test
