// What runs, in one record: when the workers count as settled, when changed() is sent, and the one detection
// that follows a turn of photos.
#include <WorkerActivity.h>

#include <ManualClock.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Worker = WorkerActivity::Worker;

// The rows are one story played on a single record, so their order matters: each expects the state
// that the rows before it left. Releasing the import claim, for example, leaves the record
// unsettled because the import thread is still entered; it settles when that thread leaves.
TEST(WorkerActivityTest, SettlesOnlyOnceNothingRunsAndSaysEachChangeOnce)
{
    // Nothing here advances this clock, so the three-second detections never come due and their
    // null action is not called.
    platform::ManualClock clock;
    platform::ManualClock::Installer installed(clock);
    const struct
    {
        const char *what;
        std::function<void(WorkerActivity &)> step;
        bool settled;
        // Two detection threads expect 1 as they enter together, 0 when the first leaves and 1
        // when the last does: within one kind of worker, only the turn between none and some is
        // told.
        int changes; // changed() sent by the step
    } rows[] = {
        {"import claimed", [](WorkerActivity &a) { EXPECT_TRUE(a.claimImport()); }, false, 1},
        {"claimed twice", [](WorkerActivity &a) { EXPECT_FALSE(a.claimImport()); }, false, 0},
        {"import thread", [](WorkerActivity &a) { a.enter(Worker::Import); }, false, 1},
        {"import released", [](WorkerActivity &a) { a.setImporting(false); }, false, 1},
        {"detection inside the import", [](WorkerActivity &a) { a.setDetecting(true); }, false, 1},
        {"detecting again", [](WorkerActivity &a) { a.setDetecting(true); }, false, 0},
        {"detection over", [](WorkerActivity &a) { a.setDetecting(false); }, false, 1},
        {"import thread ends", [](WorkerActivity &a) { a.leave(Worker::Import); }, true, 1},
        {"two detection threads", [](WorkerActivity &a) { a.enter(Worker::Detection), a.enter(Worker::Detection); },
         false, 1},
        {"one ends", [](WorkerActivity &a) { a.leave(Worker::Detection); }, false, 0},
        {"the other ends", [](WorkerActivity &a) { a.leave(Worker::Detection); }, true, 1},
        {"synchronising", [](WorkerActivity &a) { a.setSynchronising(true); }, false, 1},
        {"synchronised", [](WorkerActivity &a) { a.setSynchronising(false); }, true, 1},
        {"detection after a turn", [](WorkerActivity &a) { a.scheduleDetection(3.0, nullptr); }, false, 1},
        {"another turn", [](WorkerActivity &a) { a.scheduleDetection(3.0, nullptr); }, false, 0},
        {"forgotten", [](WorkerActivity &a) { a.cancelScheduledDetection(); }, true, 1},
        {"forgotten again", [](WorkerActivity &a) { a.cancelScheduledDetection(); }, true, 0},
    };
    WorkerActivity activity;
    int changes = 0;
    // With no receiver object the lambda runs directly inside the emit, so the count needs no
    // event loop.
    QObject::connect(&activity, &WorkerActivity::changed, [&changes] { ++changes; });
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        changes = 0;
        row.step(activity);
        EXPECT_EQ(activity.settled(), row.settled);
        EXPECT_EQ(changes, row.changes);
    }
}

// The first request, made at 0, would be due at 3.0; the second, made at 2.0, replaces it and is
// due at 5.0. Time then stops at 4.9, past the first and short of the second, and at 5.1, where
// only the second has run.
TEST(WorkerActivityTest, OneDetectionFollowsTheLastTurnAndNoneOnceForgotten)
{
    // The clock and the counters live outside the inner block, so they can still be checked once
    // the record is gone.
    platform::ManualClock clock;
    platform::ManualClock::Installer installed(clock);
    int first = 0, second = 0;
    {
        WorkerActivity activity;
        activity.scheduleDetection(3.0, [&] { ++first; });
        clock.advance(2.0);
        activity.scheduleDetection(3.0, [&] {
            // The request is gone by the time it runs: a run it starts is no longer "scheduled".
            EXPECT_FALSE(activity.detectionScheduled());
            ++second;
        });
        clock.advance(2.9);
        EXPECT_EQ(second, 0);
        clock.advance(0.2);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
        EXPECT_TRUE(activity.settled());

        // A request still pending when the record goes never runs.
        activity.scheduleDetection(3.0, [&] { ++first; });
    }
    // The last request was made at 5.1 and due at 8.1; this goes on to 15.1.
    clock.advance(10.0);
    EXPECT_EQ(first, 0);
    // The destroyed record must also have taken its timer off the clock, not just kept its action
    // from running.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

} // namespace
