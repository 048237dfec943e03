#include "FaceDetectionDriver.h"

#include "WorkerActivity.h"
#include "WorkerHost.h"

#include <FaceChipCache.h>
#include <FaceDescriber.h>
#include <FaceDescriptorStore.h>
#include <FaceDetectionAdapter.h>
#include <FaceDetector.h>
#include <LibraryFolders.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <ThreadPriority.h>
#include <WorkingImageCache.h>

#include <QScopeGuard>
#include <QSet>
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
    m_describingPool.setMaxThreadCount(m_pool.maxThreadCount());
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
    // A describing still going ends after its batch (it needs the main thread to turn meanwhile).
    if (m_describing.load() && MainThread::isMainThread()) {
        m_threads.stop();
        m_threads.join();
    }
    m_pool.waitForDone();
    m_describingPool.waitForDone();
    *m_alive = false;
}

void FaceDetectionDriver::whileAlive(std::function<void()> fn)
{
    MainThread::performAsync([alive = m_alive, fn = std::move(fn)] {
        if (*alive)
            fn();
    });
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
    // The faces it found, and any drawn meanwhile, are described once it has ended.
    if (m_describingOn && !m_threads.stopping()) {
        ++m_describingAsked;
        whileAlive([this] {
            describeFacesInBackground();
            --m_describingAsked;
        });
    }
}

void FaceDetectionDriver::describeFacesInBackground()
{
    if (!m_describingOn || m_threads.stopping() || m_activity.detecting())
        return;
    bool idle = false;
    if (!m_describing.compare_exchange_strong(idle, true))
        return;
    m_threads.start([this] {
        describeWhileFlagged();
        m_describing = false;
    });
}

int FaceDetectionDriver::describeFaces()
{
    Q_ASSERT(!MainThread::isMainThread());
    bool idle = false;
    if (!m_describing.compare_exchange_strong(idle, true))
        return 0;
    const auto ended = qScopeGuard([this] { m_describing = false; });
    return describeWhileFlagged();
}

int FaceDetectionDriver::describeWhileFlagged()
{
    if (!m_description) {
        const std::shared_ptr<FaceDescriptorModel> model = FaceDescriptorModel::shared();
        if (!model) {
            // The reason is in the log; the window says it once.
            if (!m_toldUnavailable.exchange(true))
                MainThread::performAndWait([this] { m_host.recognitionUnavailable(); });
            return 0;
        }
        const auto describer = std::make_shared<FaceDescriber>(*model, FaceAligner::shared());
        m_descriptionName = describer->name();
        m_description = [model, describer](const QString &path, int rotation, const std::vector<QRectF> &faces) {
            return describer->describe(path, rotation, faces);
        };
    }
    FaceDescriptorStore &store = FaceDescriptorStore::shared();
    const QString libraryDir = MainThread::performAndWait([] { return LibraryFolders::libraryDir(); });
    const bool opening = store.libraryDir() != libraryDir || store.model() != m_descriptionName;
    store.open(libraryDir, m_descriptionName);
    if (opening)
        whileAlive([this] { m_host.descriptorsOpened(); });

    using Face = FaceDescriptorStore::Face;
    ObjectManager &library = ObjectManager::sharedManager();
    const auto stopped = [this] { return m_threads.stopping() || m_activity.detecting(); };
    QSet<double> undescribable; // faces whose picture could not be read, not tried again by this describing
    int described = 0;
    for (bool more = true; more && !stopped();) {
        // The library's faces, read on the main thread a slice at a time and compared with the store here: a
        // library of a hundred thousand photos never holds the main thread for long.
        FaceDescriptorStore::LibraryFaces now;
        QList<BoxPtr> boxes = MainThread::performAndWait([&] { return library.boxes().allObjects(); });
        for (qsizetype from = 0; from < boxes.size() && !stopped(); from += BoxesPerSlice)
            MainThread::performAndWait(
                [&] { FaceDescriptorStore::readFaces(library, boxes, from, from + BoxesPerSlice, now); });
        // Let go on the main thread: a box removed meanwhile ends there, as it would have without this list.
        MainThread::performAndWait([&] { boxes.clear(); });
        if (stopped())
            break; // read in part: nothing may be dropped for it
        std::vector<Face> faces;
        for (const Face &face : store.refresh(now))
            if (!undescribable.contains(face.boxId))
                faces.push_back(face);
        const int before = described + int(undescribable.size());
        for (size_t first = 0; first < faces.size() && !stopped(); first += FacesPerBatch) {
            // The batch's faces by photo, each photo's picture and turn read as they are now; a face whose photo
            // turned since it was listed waits for the next round.
            struct PhotoFaces
            {
                QString path;
                int rotation = 0;
                std::vector<Face> faces;
                std::shared_future<std::vector<std::optional<FaceDescriptor>>> descriptors;
            };
            std::vector<PhotoFaces> photos;
            const size_t last = std::min(faces.size(), first + FacesPerBatch);
            MainThread::performAndWait([&] {
                QHash<double, size_t> index;
                for (size_t i = first; i < last; ++i) {
                    const auto photo = std::dynamic_pointer_cast<Photo>(library.objectForId(faces[i].photoId));
                    if (!photo || photo->rotation() != faces[i].rotation)
                        continue;
                    auto at = index.constFind(faces[i].photoId);
                    if (at == index.cend()) {
                        at = index.insert(faces[i].photoId, photos.size());
                        photos.push_back({photo->imagePath(), photo->rotation(), {}, {}});
                    }
                    photos[*at].faces.push_back(faces[i]);
                }
            });
            for (PhotoFaces &photo : photos) {
                std::vector<QRectF> rects;
                for (const Face &face : photo.faces)
                    rects.push_back(face.rect);
                auto task = std::make_shared<std::packaged_task<std::vector<std::optional<FaceDescriptor>>()>>(
                    [description = m_description, path = photo.path, rotation = photo.rotation, rects] {
                        return description(path, rotation, rects);
                    });
                photo.descriptors = task->get_future().share();
                m_describingPool.start([task] {
                    platform::ThreadPriority::setForCurrentThread(DescribingPriority);
                    (*task)();
                });
            }
            for (PhotoFaces &photo : photos) {
                const auto &descriptors = photo.descriptors.get();
                for (size_t i = 0; i < photo.faces.size(); ++i) {
                    if (i < descriptors.size() && descriptors[i]) {
                        store.insert(photo.faces[i], *descriptors[i]);
                        ++described;
                    } else {
                        undescribable.insert(photo.faces[i].boxId);
                    }
                }
            }
        }
        // Another round for the faces added or changed meanwhile, as long as a round comes further.
        more = described + int(undescribable.size()) > before;
    }
    if (described > 0)
        whileAlive([this, described] { m_host.facesDescribed(described); });
    return described;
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
    // Working images kept for photos the run did not reach are not kept longer: the next run decodes them.
    WorkingImageCache::shared().clear();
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
