// Face detection on a host without a window: what the run asks of the shell for each queue and cancel point.
#include "WorkerHostFixture.h"

namespace {

using Work = WorkerHost::Work;

class FaceDetectionDriverHostTest : public WorkerHostFixture
{
};

TEST_F(FaceDetectionDriverHostTest, ReportsToTheHostFromTheQueueToTheEnd)
{
    const QStringList closesWorkerBars {QStringLiteral("close Import"), QStringLiteral("close Synchronisation")};
    const struct
    {
        const char *what;
        int queued;
        int cancelAt; // the photo after which the user presses Cancel; 0: never
        int handed; // photos whose faces reached the library
        int dueMarks;
        QStringList calls;
    } rows[] = {
        {"nothing queued", 0, 0, 0, 0, closesWorkerBars},
        {"three photos", 3, 0, 3, 1,
         QStringList {"Detection bar 3", "faces found"} + closesWorkerBars + QStringList {"ended Detection"}},
        {"cancelled after the first", 3, 1, 1, 1,
         QStringList {"Detection bar 3", "faces found"} + closesWorkerBars + QStringList {"ended Detection"}},
        // The library is marked due every hundred photos on the way, and at the end.
        {"two hundred and five photos", 205, 0, 205, 3,
         QStringList {"Detection bar 205", "faces found"} + closesWorkerBars + QStringList {"ended Detection"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        host.startOver(Work::Detection, row.cancelAt);
        for (int i = 0; i < row.queued; ++i)
            addPhoto(QStringLiteral("p%1").arg(i));

        ASSERT_TRUE(runWorker([this] { faces.detectFaces(); }));

        EXPECT_EQ(host.detected.load(), row.handed);
        EXPECT_EQ(manager().faceDetectQueue().size(), row.queued - row.handed);
        EXPECT_EQ(manager().boxes().count(), row.handed);
        EXPECT_EQ(host.dueMarks.load(), row.dueMarks);
        EXPECT_EQ(host.calls, row.calls);
        EXPECT_TRUE(activity.settled());
    }
}

// While an import holds the library, the detection neither raises its bar nor closes the import's.
TEST_F(FaceDetectionDriverHostTest, AnImportsRunLeavesItsBarsToTheImport)
{
    addPhoto(QStringLiteral("p"));
    ASSERT_TRUE(activity.claimImport());
    ASSERT_TRUE(runWorker([this] { faces.detectFaces(); }));
    EXPECT_EQ(host.calls, (QStringList {"Detection bar 1", "faces found", "ended Detection"}));
    EXPECT_TRUE(manager().faceDetectQueue().isEmpty());

    // Asked in the background, it does not start at all, and forgets the detection a turn scheduled.
    addPhoto(QStringLiteral("q"));
    int scheduled = 0;
    activity.scheduleDetection(3.0, [&] { ++scheduled; });
    faces.detectFacesInBackground();
    EXPECT_FALSE(faces.busy());
    EXPECT_FALSE(activity.detectionScheduled());
    clock.advance(5.0);
    EXPECT_EQ(scheduled, 0);
    EXPECT_EQ(manager().faceDetectQueue().size(), 1);
}

} // namespace
