/*
 * Exercises handing work to the main thread: waiting for its result, queueing it, delaying it, and
 * dropping it, as well as starting a detached thread. The test's own thread plays the main thread,
 * so queued work runs when the test turns the event loop, mostly through a bounded helper. Results
 * are plain locals captured by reference, which works because each test waits for the work, or
 * cancels or drops it, before they go out of scope. One delay test drives a manual clock by hand,
 * the other uses real time.
 */
#include "MainThread.h"
#include "ManualClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using platform::Clock;
using platform::MainThread;
using platform::ManualClock;

namespace {

// Turns the event loop until `done` holds or a few seconds have passed (a bound, not a sleep).
template<class Pred> bool runEventsUntil(Pred done, int maxMs = 5000)
{
    QDeadlineTimer deadline(maxMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met during the last turn counts even if the
    // deadline has passed.
    return done();
}

} // namespace

TEST(MainThreadTest, WaitingPerformFromAWorkerRunsOnTheMainThreadAndAnswersItsValue)
{
    QThread *mainThread = QThread::currentThread();
    std::atomic<bool> finished {false};
    int answer = 0;
    bool ranOnMain = false;
    std::thread worker([&] {
        answer = MainThread::performAndWait([&] {
            ranOnMain = QThread::currentThread() == mainThread;
            return 42;
        });
        finished = true;
    });
    // The loop must turn before the join: the worker is blocked until its closure has run on this
    // thread, so joining first would deadlock.
    ASSERT_TRUE(runEventsUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(ranOnMain);
}

TEST(MainThreadTest, WaitingPerformOnTheMainThreadRunsInline)
{
    // No event loop turns in this test, so the call can return only if the closure runs in place.
    int calls = 0;
    const QString s = MainThread::performAndWait([&] {
        ++calls;
        return QStringLiteral("now");
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s, QStringLiteral("now"));
}

TEST(MainThreadTest, WaitingPerformHandsExceptionsBackToTheWorker)
{
    std::atomic<bool> finished {false};
    bool caught = false;
    std::thread worker([&] {
        try {
            MainThread::performAndWait([] { throw std::runtime_error("no"); });
        } catch (const std::runtime_error &) {
            caught = true;
        }
        // Set after the try block, thrown or not, so a missing exception shows up in the check of
        // caught and not as a timeout.
        finished = true;
    });
    ASSERT_TRUE(runEventsUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(caught);
}

TEST(MainThreadTest, QueuedPerformsRunInOrderOnlyWhenTheEventLoopTurns)
{
    QStringList order;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            MainThread::performAsync([&order, i] { order << QString::number(i); });
    });
    // Joining without turning the loop works because these performs do not wait. It also puts all
    // five in the queue before "next" is added.
    worker.join();
    MainThread::performOnNextTurn([&] { order << QStringLiteral("next"); });
    // Work that does not return to the event loop (as a blocking animation) sees none of them run.
    EXPECT_TRUE(order.isEmpty());
    ASSERT_TRUE(runEventsUntil([&] { return order.size() == 6; }));
    EXPECT_EQ(order,
              QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4"), QStringLiteral("next")}));
}

TEST(MainThreadTest, DelayedPerformsFollowTheInstalledClock)
{
    ManualClock clock;
    ManualClock::Installer installed(clock);
    QStringList fired;
    MainThread::performAfterDelay(2.0, [&] { fired << QStringLiteral("2s"); });
    const Clock::TimerId cancelled = MainThread::performAfterDelay(1.0, [&] { fired << QStringLiteral("cancelled"); });
    MainThread::performAfterDelay(0.5, [&] {
        fired << QStringLiteral("0.5s");
        // Asked for while the clock is at 0.5, so it is due at 1.0.
        MainThread::performAfterDelay(0.5, [&] { fired << QStringLiteral("1s"); });
    });
    MainThread::cancelDelayedPerform(cancelled);

    // At 0.9 the 0.5 timer has fired, while the one it started is still pending.
    clock.advance(0.9);
    EXPECT_EQ(fired, QStringList {QStringLiteral("0.5s")});
    // Moves on to 2.0, reaching the nested timer and then the 2.0 one. The cancelled timer was due
    // at 1.0 and must be missing from the list.
    clock.advance(1.1);
    EXPECT_EQ(fired, QStringList({QStringLiteral("0.5s"), QStringLiteral("1s"), QStringLiteral("2s")}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(MainThreadTest, DelayedPerformOnTheSystemClockFiresAndCancels)
{
    bool fired = false, cancelledFired = false;
    MainThread::performAfterDelay(0.01, [&] { fired = true; });
    // Due sooner than the other timer, so if the cancel had failed it would normally have fired by
    // the time the wait ends.
    const Clock::TimerId id = MainThread::performAfterDelay(0.005, [&] { cancelledFired = true; });
    MainThread::cancelDelayedPerform(id);
    ASSERT_TRUE(runEventsUntil([&] { return fired; }));
    EXPECT_FALSE(cancelledFired);
}

TEST(MainThreadTest, DetachedThreadRunsAndReleasesItsCapturesThere)
{
    struct Witness
    {
        explicit Witness(std::atomic<QThread *> *r)
            : releasedOn(r)
        { }
        std::atomic<QThread *> *releasedOn;
        ~Witness() { releasedOn->store(QThread::currentThread()); }
    };
    std::atomic<QThread *> ranOn {nullptr};
    std::atomic<QThread *> releasedOn {nullptr};
    auto witness = std::make_shared<Witness>(&releasedOn);
    // Moving the pointer in leaves the closure as sole owner, so the witness is destroyed on
    // whichever thread destroys the closure.
    MainThread::startDetachedThread([witness = std::move(witness), &ranOn] { ranOn = QThread::currentThread(); });
    // Waits for the release and not for the run, because the release comes last; ranOn is set by
    // then.
    ASSERT_TRUE(runEventsUntil([&] { return releasedOn.load() != nullptr; }));
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(releasedOn.load(), ranOn.load());
}

// What a perform left queued at the end holds goes when the performs are dropped, without the perform running,
// even when it is the last reference to an object with queued events of its own (which the application's own
// clean-up would wait for under its queue's lock for ever).
TEST(MainThreadTest, DroppedPerformsReleaseWhatTheyHoldWithoutRunning)
{
    auto held = std::make_shared<QObject>();
    QCoreApplication::postEvent(held.get(), new QEvent(QEvent::User));
    const std::weak_ptr<QObject> watch = held;
    bool ran = false;
    MainThread::performOnNextTurn([held = std::move(held), &ran] { ran = true; });
    MainThread::dropPendingPerforms();
    EXPECT_TRUE(watch.expired());
    // Turns the loop after the drop, so a perform still in the queue would run here and set the
    // flag.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
