#pragma once

#include "WorkerThreads.h"

#include <FaceDescriptor.h>
#include <FaceDetectionHost.h>
#include <Photo.h>

#include <QRectF>

#include <QList>
#include <QThreadPool>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class WorkerActivity;
class WorkerHost;

// Works the library's face-detection queue: raises the host's detection bar, hands each photo's faces to the
// library in queue order, stops on Cancel or when its bar is gone, has the faces found told and keeps the
// library due for saving. Only one run goes at a time.
//
// The detector itself runs ahead of the hand-off in a pool of one thread per core: while the result of the
// photo at the head of the queue is handed to the library on the main thread, the next photos are already
// being looked at. Results still reach the library one by one and in queue order, exactly as if the photos
// were detected one at a time; those a cancelled run never reaches are dropped.
//
// After each run, and when faces were drawn or cut again, the faces that are not described as they are now are
// described in the background (FaceDescriptorStore), on a pool of their own at a lowered priority, with no bar: the store keeps them for the
// next save. A detection that starts meanwhile goes first: the describing stops and starts again after it.
class FaceDetectionDriver
{
public:
    // Finds the faces of one photo; called on the pool's threads. The program's uses FaceDetector.
    using FaceFinder = std::function<QVariantList(const FaceDetectionPhoto &photo)>;
    // Describes the faces of one photo (its picture, its turn, the faces' rectangles); called on the pool's
    // threads. The program's uses FaceDescriber with the shipped model.
    using FaceDescription = std::function<std::vector<std::optional<FaceDescriptor>>(
        const QString &imagePath, int rotation, const std::vector<QRectF> &faces)>;

    FaceDetectionDriver(WorkerHost &host, WorkerActivity &activity);
    ~FaceDetectionDriver();

    // The run itself, on the calling thread (never the main thread: it waits for it).
    void detectFaces();
    // Main thread: forgets a pending detection after a turn, then starts a run on a thread of its own unless an
    // import, a synchronisation or a run is going.
    void detectFacesInBackground();
    // Closes the detection's bar, which stops a running run after its current photo, and waits until it has
    // ended. From the import and synchronisation workers only.
    void cancelFaceDetection();
    // The program is quitting: a running worker ends after its current item and none starts any more.
    void stop() { m_threads.stop(); }
    // Main thread: returns once every thread the driver started has ended (the event loop turns meanwhile).
    void join() const { m_threads.join(); }

    // Whether a thread is inside detectFaces (its own, or an import's or synchronisation's).
    bool busy() const;

    // Whether runs describe the faces when they end (the program's driver does; off until set).
    void setDescribing(bool on) { m_describingOn = on; }
    // Main thread: describes the faces not yet described on a thread of its own, unless describing is off, a
    // describing or a detection runs (that detection describes when it ends) or the program is quitting.
    void describeFacesInBackground();
    // The describing itself, on the calling thread (never the main thread): until every face of the library is
    // described as it is now, or cannot be (its picture is unreadable), or a detection or the quit stops it. The
    // number of faces described. Nothing without a descriptor model.
    int describeFaces();
    // Whether faces are being described, or will be as soon as the main thread turns (a run just ended).
    bool describing() const { return m_describing.load() || m_describingAsked.load() > 0; }
    // Another describer, and the name its descriptors are kept under (tests).
    void setFaceDescription(FaceDescription description, const QByteArray &name)
    {
        m_description = std::move(description);
        m_descriptionName = name;
    }
    // Faces handed to the pool at once while describing.
    static constexpr int FacesPerBatch = 64;
    // Boxes read on the main thread in one step while the library's faces are listed.
    static constexpr int BoxesPerSlice = 4096;

    void setFaceFinder(FaceFinder finder) { m_finder = std::move(finder); }
    int poolSize() const { return m_pool.maxThreadCount(); }
    void setPoolSize(int threads)
    {
        m_pool.setMaxThreadCount(threads);
        m_describingPool.setMaxThreadCount(threads);
    }
    // The describing's threads run below the window's (and the detection's) priority: the window answers at
    // once however many faces are being described.
    static constexpr double DescribingPriority = 0.25;

    // Told each time the run has marked the library archive due, so that a test can count the marks.
    void setLibraryMarkedDueForTesting(std::function<void()> hook) { m_libraryMarkedDue = std::move(hook); }

    static constexpr int PhotosBetweenSaves = 100;
    static constexpr unsigned long CancelPollMicroseconds = 50000;

private:
    struct Ahead;
    bool startRun();
    void runQueue();
    void finishRun();
    void waitForPool(QList<Ahead> &ahead);
    // Marks the library archive due, and tells the test that counts the marks.
    void markLibraryDue();
    int describeWhileFlagged();
    // Posts `fn` to the main thread, where it runs only if the driver still exists then.
    void whileAlive(std::function<void()> fn);

    WorkerHost &m_host;
    WorkerActivity &m_activity;
    FaceFinder m_finder;
    FaceDescription m_description;
    QByteArray m_descriptionName;
    std::atomic<bool> m_describingOn {false};
    std::atomic<bool> m_describing {false};
    std::atomic<int> m_describingAsked {0};
    std::atomic<bool> m_toldUnavailable {false};
    std::function<void()> m_libraryMarkedDue;
    QThreadPool m_pool;
    QThreadPool m_describingPool; // its threads' priority lowered
    WorkerThreads m_threads;
    // Cleared by the destructor on the main thread, where the messages posted to it run: one still queued when
    // the driver goes (a library closed while its faces were being described) is dropped.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
