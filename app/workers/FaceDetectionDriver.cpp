#include "FaceDetectionDriver.h"

#include "WorkerActivity.h"
#include "WorkerHost.h"

#include <FaceDetectionAdapter.h>
#include <FaceDetector.h>
#include <MainThread.h>
#include <ObjectManager.h>

#include <QThread>

#include <algorithm>
#include <optional>

#include <future>
#include <unistd.h>

using platform::MainThread;

// A photo whose faces are being looked for (or have been) ahead of its turn.
struct FaceDetectionDriver::Ahead
{
    PhotoPtr photo;
    double photoId = 0.0;
    std::shared_future<QVariantList> faces;
};

FaceDetectionDriver::FaceDetectionDriver(WorkerHost &host, WorkerActivity &activity)
    : m_host(host)
    , m_activity(activity)
{
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    m_finder = [](const FaceDetectionPhoto &photo) {
        FaceDetectionHost *host = FaceDetector::objectManager();
        return host ? FaceDetector::facesInPhoto(photo, *host) : QVariantList();
    };
}

void FaceDetectionDriver::markLibraryDue()
{
    m_host.markLibraryDue();
    if (m_libraryMarkedDue)
        m_libraryMarkedDue();
}

bool FaceDetectionDriver::busy() const
{
    return m_activity.busy(WorkerActivity::Worker::Detection);
}

FaceDetectionDriver::~FaceDetectionDriver()
{
    m_pool.waitForDone();
}

void FaceDetectionDriver::detectFacesInBackground()
{
    m_activity.cancelScheduledDetection();
    if (m_activity.importing() || m_activity.detecting() || m_threads.stopping())
        return;
    // From now, so that nobody sees the run neither started nor ended.
    m_activity.enter(WorkerActivity::Worker::Detection);
    m_threads.start([this] {
        detectFaces();
        m_activity.leave(WorkerActivity::Worker::Detection);
    });
}

void FaceDetectionDriver::cancelFaceDetection()
{
    Q_ASSERT(!MainThread::isMainThread());
    m_host.closeProgress(WorkerHost::Work::Detection);
    while (m_activity.detecting())
        ::usleep(CancelPollMicroseconds);
}

void FaceDetectionDriver::detectFaces()
{
    Q_ASSERT(!MainThread::isMainThread());
    m_activity.enter(WorkerActivity::Worker::Detection);
    // A run already going is stopped: only the ending steps run here, and they take its flag away.
    if (!m_activity.detecting()) {
        const bool started = startRun();
        MainThread::performAndWait([this] { m_host.redrawPhotoGrid(); });
        ObjectManager::sharedManager().setFastBoxGridThumbnailsPersistentStoreCommitAllowed(false);
        if (started)
            runQueue();
        ObjectManager::sharedManager().setFastBoxGridThumbnailsPersistentStoreCommitAllowed(true);
    }
    finishRun();
    m_activity.leave(WorkerActivity::Worker::Detection);
}

// Raises the alert and the flag in one step on the main thread, so that of two runs started at the same
// moment only one goes.
bool FaceDetectionDriver::startRun()
{
    return MainThread::performAndWait([this] {
        QList<PhotoPtr> &queue = ObjectManager::sharedManager().faceDetectQueue();
        if (queue.isEmpty() || m_activity.detecting() || m_threads.stopping())
            return false;
        m_host.sortLikePhotoGrid(queue);
        m_host.showProgress(WorkerHost::Work::Detection, queue.size());
        m_activity.setDetecting(true);
        return true;
    });
}

void FaceDetectionDriver::runQueue()
{
    ObjectManager &library = ObjectManager::sharedManager();
    FaceDetectionAdapter &adapter = FaceDetectionAdapter::shared();
    const std::shared_ptr<WorkerHost::Progress> bar = m_host.progress(WorkerHost::Work::Detection);
    // Enough photos ahead to keep every thread of the pool busy while one result is handed on.
    const int window = 2 * std::max(1, m_pool.maxThreadCount());
    QList<Ahead> ahead;
    const auto indexAhead = [&ahead](const PhotoPtr &photo) {
        for (int i = 0; i < ahead.size(); ++i)
            if (ahead[i].photo == photo)
                return i;
        return -1;
    };
    int sinceSave = 0;
    bool cancelled = false;
    while (!cancelled) {
        // On the main thread: the head of the queue, and the photos behind it that need a detection and are
        // not under way yet (what the detector reads of them is taken here, as they are now).
        PhotoPtr head;
        QList<std::pair<PhotoPtr, FaceDetectionPhoto>> toStart;
        MainThread::performAndWait([&] {
            const QList<PhotoPtr> &queue = library.faceDetectQueue();
            if (queue.isEmpty() || !m_activity.detecting())
                return;
            head = queue.first();
            for (int i = 0; i < queue.size() && i < window; ++i) {
                const PhotoPtr &photo = queue[i];
                const bool started = indexAhead(photo) >= 0
                    || std::any_of(toStart.begin(), toStart.end(), [&](const auto &s) { return s.first == photo; });
                if (!started && photo->imageExists() && !photo->faceDetected())
                    toStart.append({photo, adapter.photoForDetection(photo)});
            }
        });
        for (const auto &[photo, read] : toStart) {
            auto task = std::make_shared<std::packaged_task<QVariantList()>>(
                [finder = m_finder, read = read] { return finder(read); });
            ahead.append({photo, read.photoId, task->get_future().share()});
            m_pool.start([task] { (*task)(); });
        }
        if (!head)
            break;

        // The head's result (none when it needed no detection), handed on in queue order.
        const int index = indexAhead(head);
        std::optional<Ahead> done;
        if (index >= 0) {
            done = ahead.takeAt(index);
            done->faces.wait();
        }
        cancelled = MainThread::performAndWait([&] {
            if (done) {
                // Marked as done meanwhile (the user took it off the queue): the result is not wanted.
                if (done->photo->faceDetected())
                    adapter.detectionAbandoned(done->photoId);
                else
                    adapter.detectionCompleteForPhoto(done->photoId, done->faces.get());
            }
            QList<PhotoPtr> &queue = library.faceDetectQueue();
            if (!queue.isEmpty() && queue.first() == head)
                queue.removeFirst();
            m_host.photoDetected(head);
            const bool stop = bar->cancelled() || m_threads.stopping();
            if (queue.isEmpty() || stop)
                m_host.tellFacesFound();
            return stop;
        });
        if (++sinceSave >= PhotosBetweenSaves) {
            sinceSave = 0;
            markLibraryDue();
            library.setFastBoxGridThumbnailsPersistentStoreCommitAllowed(true);
            library.setFastBoxGridThumbnailsPersistentStoreCommitAllowed(false);
        }
        MainThread::wakeUp();
    }
    waitForPool(ahead);
}

// Photos looked at ahead that the run never reached stay queued for the next run; their results are dropped.
void FaceDetectionDriver::waitForPool(QList<Ahead> &ahead)
{
    for (Ahead &entry : ahead) {
        entry.faces.wait();
        FaceDetectionAdapter::shared().detectionAbandoned(entry.photoId);
    }
    ahead.clear();
}

void FaceDetectionDriver::finishRun()
{
    MainThread::performAndWait([this] {
        if (!m_activity.importing()) {
            m_host.closeProgress(WorkerHost::Work::Import);
            m_host.closeProgress(WorkerHost::Work::Synchronisation);
        }
    });
    if (!m_activity.detecting())
        return;
    markLibraryDue();
    MainThread::performAndWait([this] {
        m_activity.setDetecting(false);
        m_host.workEnded(WorkerHost::Work::Detection, false);
    });
}
