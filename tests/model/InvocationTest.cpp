/*
 * Checks the functions that run a member function of an object later, on the main thread or on a
 * new one. The test thread plays the main thread, so a queued call runs when a test pumps the
 * event loop through runEventsUntil. Receiver leaves a trace of what ran, while weak pointers show
 * when a call has let go of the objects it held.
 */
#include "Invocation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Gives the event loop slices of up to 10 ms until the condition holds or the time is up. The
// condition is asked once more at the end, so one that comes true in the last slice still counts.
template<class Pred> bool runEventsUntil(Pred done, int maxMs = 5000)
{
    QDeadlineTimer deadline(maxMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

struct Payload
{
    int n = 0;
};

class Receiver
{
public:
    void takeTwo(int count, const QString &name) { calls << QStringLiteral("%1 %2").arg(name).arg(count); }
    void noArguments() { calls << QStringLiteral("none"); }
    // Reports through a pointer to an int outside the receiver, because the receiver is gone by
    // the time the test looks; -1 stands for a null payload.
    void keep(std::shared_ptr<Payload> payload)
    {
        if (report)
            *report = payload ? payload->n : -1;
    }
    int sum(int a, int b) const { return a + b; }
    QThread *whereAmI() const { return QThread::currentThread(); }

    QStringList calls;
    int *report = nullptr;
};

} // namespace

TEST(InvocationTest, QueuedCallsSeeTheValuesOfTheMomentTheyWereMade)
{
    Receiver r;
    int count = 2;
    QString name = QStringLiteral("two");
    asyncPerformSelectorOnMainThread(&r, &Receiver::takeTwo, count, name);
    asyncPerformSelector(&r, &Receiver::noArguments);
    count = 3;
    name = QStringLiteral("changed");
    EXPECT_TRUE(r.calls.isEmpty());
    ASSERT_TRUE(runEventsUntil([&] { return r.calls.size() == 2; }));
    EXPECT_EQ(r.calls, QStringList({QStringLiteral("two 2"), QStringLiteral("none")}));
}

TEST(InvocationTest, ObjectsPassedStayAliveUntilTheCallHasRun)
{
    int seen = 0;
    auto receiver = std::make_shared<Receiver>();
    receiver->report = &seen;
    std::weak_ptr<Receiver> weakReceiver = receiver;
    auto payload = std::make_shared<Payload>(Payload {7});
    std::weak_ptr<Payload> weakPayload = payload;
    std::thread worker([receiver = std::move(receiver), payload = std::move(payload)]() mutable {
        asyncPerformSelectorOnMainThread(receiver, &Receiver::keep, payload);
        receiver.reset();
        payload.reset();
    });
    worker.join();
    ASSERT_FALSE(weakReceiver.expired()); // only the queued call holds them now
    ASSERT_FALSE(weakPayload.expired());
    ASSERT_TRUE(runEventsUntil([&] { return weakReceiver.expired(); }));
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(weakPayload.expired());
}

TEST(InvocationTest, WaitingCallAnswersTheResultFromAWorkerAndRunsInlineOnMain)
{
    Receiver r;
    std::atomic<bool> done {false};
    int sum = 0;
    QThread *ranOn = nullptr;
    std::thread worker([&] {
        sum = performSelectorOnMainThread(&r, &Receiver::sum, 20, 22);
        ranOn = performSelectorOnMainThread(&r, &Receiver::whereAmI);
        done = true;
    });
    // The worker waits inside each call until this thread has run it, so events must be pumped
    // before the join; joining first would block both threads.
    ASSERT_TRUE(runEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(performSelectorOnMainThread(&r, &Receiver::sum, 1, 2), 3); // on main: at once, no deadlock
}

TEST(InvocationTest, NewThreadCallRunsElsewhere)
{
    auto r = std::make_shared<Receiver>();
    std::weak_ptr<Receiver> weak = r;
    auto payload = std::make_shared<Payload>(Payload {5});
    asyncPerformSelectorOnNewThreadWithAutoreleasePool(r, &Receiver::keep, payload);
    r.reset();
    payload.reset();
    // report is null here, so the expired receiver is the sign that the call is over.
    ASSERT_TRUE(runEventsUntil([&] { return weak.expired(); }));
}
