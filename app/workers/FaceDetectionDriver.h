#pragma once

#include "WorkerThreads.h"

#include <FaceDetectionHost.h>
#include <Photo.h>

#include <QList>
#include <QThreadPool>
#include <QVariantList>

#include <condition_variable>
#include <functional>
#include <mutex>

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
class FaceDetectionDriver
{
public:
    // Finds the faces of one photo; called on the pool's threads. The program's uses FaceDetector.
    using FaceFinder = std::function<QVariantList(const FaceDetectionPhoto &photo)>;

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

    void setFaceFinder(FaceFinder finder) { m_finder = std::move(finder); }
    int poolSize() const { return m_pool.maxThreadCount(); }
    void setPoolSize(int threads) { m_pool.setMaxThreadCount(threads); }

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

    WorkerHost &m_host;
    WorkerActivity &m_activity;
    FaceFinder m_finder;
    std::function<void()> m_libraryMarkedDue;
    QThreadPool m_pool;
    WorkerThreads m_threads;
};
