// Working the face-detection queue: results in queue order although found in parallel, the alerts, saving
// marks, Cancel, and the requests that must not start a run.
#include "WorkerTestSupport.h"

#include <FaceDetectionDriver.h>
#include <ImportDriver.h>
#include <MUPhotoView.h>
#include <TextField.h>
#include <WorkerActivity.h>

#include <QScopeGuard>
#include <QSemaphore>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

class FaceDetectionDriverTest : public WorkerFixture
{
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        start();
        driver().setLibraryMarkedDueForTesting([this] { ++dueMarks; });
    }

    FaceDetectionDriver &driver() { return controller->faceDetectionDriver(); }

    // Runs the driver on a thread of its own, as the program does, and waits for it.
    bool runDriver()
    {
        std::atomic<bool> done {false};
        platform::MainThread::startDetachedThread([&] {
            driver().detectFaces();
            done = true;
        });
        return spinUntil([&] { return done.load(); });
    }

    QList<PhotoPtr> addPhotos(int n)
    {
        QList<PhotoPtr> photos;
        for (int i = 0; i < n; ++i)
            photos.append(addPhoto(QStringLiteral("p%1").arg(i)));
        return photos;
    }

    std::atomic<int> dueMarks {0};
};

TEST_F(FaceDetectionDriverTest, HandsResultsOnInQueueOrderAndMarksTheLibraryDueEveryHundredPhotos)
{
    driver().setPoolSize(4);
    const QList<PhotoPtr> photos = addPhotos(250);
    QHash<double, int> position;
    for (int i = 0; i < photos.size(); ++i)
        position.insert(photos[i]->objectId(), i);
    // Every other photo has a face whose x tells its place; early photos take longest, so the pool finishes
    // them out of order.
    driver().setFaceFinder([&](const FaceDetectionPhoto &photo) {
        const int index = position.value(photo.photoId);
        noteAlert();
        if (index % 8 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (index % 2)
            return QVariantList();
        return QVariantList {QVariantMap {{QStringLiteral("xScale"), index / 1000.0},
                                          {QStringLiteral("yScale"), 0.2},
                                          {QStringLiteral("wScale"), 0.1},
                                          {QStringLiteral("hScale"), 0.1}}};
    });
    ASSERT_TRUE(runDriver());

    ObjectManager &library = ObjectManager::sharedManager();
    EXPECT_TRUE(library.faceDetectQueue().isEmpty());
    QList<double> order;
    for (const BoxPtr &box : library.boxes())
        order.append(std::round(box->faceScaleRect().x() * 1000.0));
    ASSERT_EQ(order.size(), 125);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "faces were handed on out of queue order";
    for (const PhotoPtr &photo : photos)
        EXPECT_TRUE(photo->faceDetected());
    EXPECT_EQ(dueMarks.load(), 3); // after photos 100 and 200, and at the end
    EXPECT_EQ(alertTypes, QStringList {AlertType::DetectingFaces});
    EXPECT_EQ(currentAlert(), std::pair(AlertType::FoundFaces, QStringLiteral("Detected 125 faces!")));
    EXPECT_FALSE(controller->facialDetectionRunning());
    // Once their pictures are made, the faces found are counted under the grid without the user doing anything.
    EXPECT_TRUE(spinUntil([&] { return window->statusText() == QStringLiteral("250 photos, 125 unidentified faces"); }))
        << qPrintable(window->statusText());
}

TEST_F(FaceDetectionDriverTest, CancelStopsAfterTheCurrentPhotoAndKeepsTheRestQueued)
{
    driver().setPoolSize(4);
    const QList<PhotoPtr> photos = addPhotos(20);
    std::atomic<int> seen {0};
    driver().setFaceFinder([&](const FaceDetectionPhoto &) {
        if (++seen == 3)
            pressCancel(AlertType::DetectingFaces);
        return QVariantList {QVariantMap {{QStringLiteral("xScale"), 0.1},
                                          {QStringLiteral("yScale"), 0.2},
                                          {QStringLiteral("wScale"), 0.1},
                                          {QStringLiteral("hScale"), 0.1}}};
    });
    ASSERT_TRUE(runDriver());

    ObjectManager &library = ObjectManager::sharedManager();
    const int handled = int(photos.size() - library.faceDetectQueue().size());
    EXPECT_GE(handled, 1);
    EXPECT_LT(handled, 20);
    // Only the photos taken off the queue carry a result; what the pool found ahead of them is dropped.
    for (int i = 0; i < photos.size(); ++i)
        EXPECT_EQ(photos[i]->faceDetected(), i < handled) << i;
    EXPECT_EQ(library.boxes().count(), handled);
    EXPECT_EQ(library.faceDetectQueue().first(), photos[handled]);
    EXPECT_EQ(currentAlert(),
              std::pair(AlertType::FoundFaces,
                        handled == 1 ? QStringLiteral("Detected 1 face!")
                                     : QStringLiteral("Detected %1 faces!").arg(handled)));
    EXPECT_FALSE(controller->facialDetectionRunning());
}

// Quitting during a run started in the background: the run stops after its current photo and its thread has
// ended before the library is saved; the photos not reached stay queued.
TEST_F(FaceDetectionDriverTest, QuittingStopsARunningDetectionAndWaitsForIt)
{
    driver().setPoolSize(2);
    const QList<PhotoPtr> photos = addPhotos(20);
    std::atomic<int> seen {0};
    std::atomic<bool> quit {false};
    driver().setFaceFinder([&](const FaceDetectionPhoto &) {
        if (++seen == 3)
            platform::MainThread::performAsync([&] {
                controller->applicationShouldTerminate();
                quit = true;
            });
        return QVariantList();
    });
    driver().detectFacesInBackground();
    ASSERT_TRUE(spinUntil([&] { return quit.load(); }));

    EXPECT_FALSE(driver().busy());
    EXPECT_FALSE(controller->facialDetectionRunning());
    const qsizetype left = ObjectManager::sharedManager().faceDetectQueue().size();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 20);
    // A run asked for after the quit does not start.
    driver().detectFacesInBackground();
    EXPECT_FALSE(driver().busy());
}

// While the photo grid shows, each photo's cell is drawn again as its faces come (and its waiting mark goes),
// not only the whole grid at the start and at the end of the run.
TEST_F(FaceDetectionDriverTest, ThePhotoGridRedrawsEachPhotosCellAsItsFacesCome)
{
    driver().setPoolSize(1);
    addPhotos(24);
    controller->showPhotoGridView();
    auto *grid = qobject_cast<MUPhotoView *>(window->gridPlaces().photoView);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(spinUntil([&] { return grid->photoCount() == 24 && controller->isPhotoView(); }));
    // One photo at a time: the detector waits until the test has looked at the grid after the photo before.
    QSemaphore next;
    std::atomic<int> entered {0};
    driver().setFaceFinder([&](const FaceDetectionPhoto &) {
        ++entered;
        next.acquire();
        return QVariantList {QVariantMap {{QStringLiteral("xScale"), 0.4},
                                          {QStringLiteral("yScale"), 0.4},
                                          {QStringLiteral("wScale"), 0.2},
                                          {QStringLiteral("hScale"), 0.2}}};
    });
    std::atomic<bool> done {false};
    platform::MainThread::startDetachedThread([&] {
        driver().detectFaces();
        done = true;
    });
    // A failure half-way lets the run go on to its end before the test ends.
    const auto finish = qScopeGuard([&] {
        next.release(100);
        spinUntil([&] { return done.load(); });
    });
    int looked = 0;
    for (qsizetype i = 0; i < 24; ++i) {
        // The queue is worked in the grid's order.
        const PhotoPtr photo = std::static_pointer_cast<Photo>(grid->itemAtIndex(i));
        ASSERT_TRUE(spinUntil([&] { return entered.load() > i; }));
        grid->setNeedsDisplay(false);
        next.release();
        ASSERT_TRUE(spinUntil([&] { return photo->faceDetected(); }));
        const QRectF cell = grid->gridRectForIndex(i);
        if (!grid->visibleRect().intersects(cell))
            continue;
        ++looked;
        const QRectF marked = grid->rectNeedingDisplay();
        // (A reload of the grid may mark it whole meanwhile; without the cell's own mark, nothing marks it.)
        EXPECT_TRUE(marked.contains(cell)) << "photo " << i << ": its cell was not drawn again";
    }
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    EXPECT_GE(looked, 12) << "too few cells show to tell";
}

// The queue is worked in the photo grid's order.
TEST_F(FaceDetectionDriverTest, TheQueueFollowsThePhotoGridsOrder)
{
    driver().setPoolSize(1);
    const QList<PhotoPtr> photos = addPhotos(3);
    for (int i = 0; i < 3; ++i)
        photos[i]->setDate(QDateTime(QDate(2008, 1, 1 + i), QTime(12, 0)));
    setDefault(QStringLiteral("KXCurrentPhotoSortOrder"), QStringLiteral("Descending"));
    QList<double> order;
    driver().setFaceFinder([&](const FaceDetectionPhoto &photo) {
        order.append(photo.photoId);
        return QVariantList();
    });
    ASSERT_TRUE(runDriver());
    EXPECT_EQ(order, (QList<double> {photos[2]->objectId(), photos[1]->objectId(), photos[0]->objectId()}));
}

TEST_F(FaceDetectionDriverTest, AnEmptyQueueRaisesNoAlertAndMarksNothing)
{
    ASSERT_TRUE(runDriver());
    EXPECT_TRUE(currentAlert().first.isEmpty());
    EXPECT_EQ(dueMarks.load(), 0);
}

TEST_F(FaceDetectionDriverTest, NoRunStartsInTheBackgroundWhileAnImportRuns)
{
    addPhotos(2);
    bool fired = false;
    WorkerActivity &activity = controller->workerActivity();
    activity.scheduleDetection(3.0, [&] { fired = true; });
    activity.setImporting(true);
    driver().detectFacesInBackground();
    EXPECT_FALSE(activity.detectionScheduled());
    EXPECT_FALSE(driver().busy());
    clock.advance(5.0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fired);
    EXPECT_EQ(ObjectManager::sharedManager().faceDetectQueue().size(), 2);

    activity.setImporting(false);
    driver().detectFacesInBackground();
    ASSERT_TRUE(spinUntil([this] { return !driver().busy() && !controller->facialDetectionRunning(); }));
    EXPECT_TRUE(ObjectManager::sharedManager().faceDetectQueue().isEmpty());
}

} // namespace
