// Face detection on a host without a window: what the run asks of the shell for each queue and cancel point.
#include "WorkerHostFixture.h"

#include <FaceDescriptorModel.h>
#include <FaceDescriptorStore.h>

#include <QHash>
#include <QScopeGuard>

#include <memory>
#include <mutex>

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


// After each run the faces not yet described are described in the background: each face once, a later import's
// run only its new faces, a face drawn by hand when asked, and a picture that cannot be read neither stops the
// others nor is tried over and over.
TEST_F(FaceDetectionDriverHostTest, DescribesEachFaceOnceAndAfterAnImportOnlyItsNewFaces)
{
    const auto store = qScopeGuard([] { FaceDescriptorStore::shared().clear(); });
    QStringList describedPictures;
    QHash<QString, QString> names; // the photos' pictures by name
    const auto add = [&](const char *name) { names.insert(addPhoto(QLatin1String(name))->imagePath(), name); };
    std::mutex lock;
    faces.setDescribing(true);
    faces.setFaceDescription(
        [&](const QString &path, int, const std::vector<QRectF> &rects) {
            std::lock_guard hold(lock);
            describedPictures << names.value(path);
            std::vector<std::optional<FaceDescriptor>> out(rects.size());
            if (names.value(path) != QLatin1String("unreadable"))
                for (auto &descriptor : out)
                    descriptor = FaceDescriptor {float(rects.size())};
            return out;
        },
        "test model");
    const auto runAndDescribe = [&] {
        describedPictures.clear();
        host.calls.clear();
        EXPECT_TRUE(runWorker([this] { faces.detectFaces(); }));
        QElapsedTimer waited;
        waited.start();
        while (faces.describing() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        describedPictures.sort();
        return describedPictures;
    };

    for (const char *name : {"p1", "p2", "unreadable"})
        add(name);
    EXPECT_EQ(runAndDescribe(), (QStringList {"p1", "p2", "unreadable"}));
    EXPECT_TRUE(host.calls.contains("described 2")) << qPrintable(host.calls.join(", "));
    EXPECT_EQ(FaceDescriptorStore::shared().count(), 2);
    EXPECT_EQ(FaceDescriptorStore::shared().undescribedFaces(manager()).size(), 1u) << "the unreadable one";

    // An import of two more photos: only their faces (and the one that could not be read) are described.
    for (const char *name : {"p3", "p4"})
        add(name);
    EXPECT_EQ(runAndDescribe(), (QStringList {"p3", "p4", "unreadable"}));
    EXPECT_EQ(FaceDescriptorStore::shared().count(), 4);

    // A face drawn on p1 by hand: p1's new face alone.
    const PhotoPtr p1 = manager().photos().allObjects().first();
    manager().addBoxToPhoto(Box::createWithFaceScaleRect(QRectF(0.5, 0.5, 0.2, 0.2), p1), p1);
    describedPictures.clear();
    faces.describeFacesInBackground();
    QElapsedTimer waited;
    waited.start();
    while (faces.describing() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    describedPictures.sort();
    EXPECT_EQ(describedPictures, (QStringList {"p1", "unreadable"}));
    EXPECT_EQ(FaceDescriptorStore::shared().count(), 5);
    EXPECT_EQ(FaceDescriptorStore::shared().descriptor(*FaceDescriptorStore::faceOf(p1->boxes().allObjects().last())),
              (FaceDescriptor {1.0f}))
        << "described alone, not again with p1's first face";
}

// Without a descriptor model the faces are still found; the host is told once, however many runs want to describe.
TEST_F(FaceDetectionDriverHostTest, WithoutAModelFacesAreFoundAndTheHostIsToldOnce)
{
    FaceDescriptorModel::setShared(nullptr);
    faces.setDescribing(true);
    for (int run = 0; run < 2; ++run) {
        addPhoto(QStringLiteral("p%1").arg(run));
        ASSERT_TRUE(runWorker([this] { faces.detectFaces(); }));
        QElapsedTimer waited;
        waited.start();
        while (faces.describing() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(manager().boxes().count(), 2) << "detection goes on";
    EXPECT_EQ(host.calls.count(QStringLiteral("faces found")), 2);
    EXPECT_EQ(host.calls.count(QStringLiteral("recognition unavailable")), 1) << qPrintable(host.calls.join(", "));
    EXPECT_EQ(FaceDescriptorStore::shared().count(), 0);
}

// A library closed while its faces were being described: what the describing had posted to the main thread and
// not yet run is dropped with the driver, never run on what is left of it.
TEST_F(FaceDetectionDriverHostTest, WhatADriverPostedIsDroppedWhenItGoes)
{
    const auto store = qScopeGuard([] { FaceDescriptorStore::shared().clear(); });
    addPhoto(QStringLiteral("p1"));
    ASSERT_TRUE(runWorker([this] { faces.detectFaces(); }));
    host.calls.clear();
    {
        auto driver = std::make_unique<FaceDetectionDriver>(host, activity);
        driver->setDescribing(true);
        driver->setFaceDescription(
            [](const QString &, int, const std::vector<QRectF> &rects) {
                return std::vector<std::optional<FaceDescriptor>>(rects.size(), FaceDescriptor {1.0f});
            },
            "test model");
        // On the main thread, so that nothing it posts runs before the driver is gone.
        ASSERT_EQ(driver->describeFaces(), 1);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(host.calls.contains(QStringLiteral("described 1"))) << qPrintable(host.calls.join(", "));
}

} // namespace
