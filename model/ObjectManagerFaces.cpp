// Face-detection results and the face images of new boxes.
#include "ObjectManager.h"

#include "FacePictureCache.h"
#include "LibraryShellHooks.h"
#include "MainThread.h"
#include "ShellHooks.h"
#include "Utilities.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace {

constexpr auto kFaceImageIdleTime = std::chrono::seconds(5);

ObjectManager::FaceImageIdleWait &faceImageIdleWait()
{
    static ObjectManager::FaceImageIdleWait wait;
    return wait;
}

bool waitForBoxes(std::unique_lock<std::mutex> &lock, std::condition_variable &queued,
                  const std::function<bool()> &waiting)
{
    const auto &installed = faceImageIdleWait();
    if (installed)
        return installed(lock, queued, waiting);
    return queued.wait_for(lock, kFaceImageIdleTime, waiting);
}

std::optional<double> finiteNumber(const QVariantMap &face, const QString &key)
{
    const QVariant value = face.value(key);
    bool ok = false;
    const double d = value.toDouble(&ok);
    const int type = value.typeId();
    if (!ok
        || !(type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::LongLong
             || type == QMetaType::Int || type == QMetaType::ULongLong))
        return std::nullopt;
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A face found again where the photo already has one (a face kept through a turn, or one drawn by hand):
// either rectangle's centre lies inside the other.
bool photoHasFaceAt(const Photo &photo, const QRectF &found)
{
    for (const BoxPtr &box : photo.boxes()) {
        const QRectF kept = box->faceScaleRect();
        if (box->hasFaceScaleRect() && (kept.contains(found.center()) || found.contains(kept.center())))
            return true;
    }
    return false;
}

} // namespace

void ObjectManager::setFaceImageIdleWaitForTesting(FaceImageIdleWait wait)
{
    faceImageIdleWait() = std::move(wait);
}

void ObjectManager::detectionCompleteForPhoto(double photoId, const QVariantList &faces)
{
    PhotoPtr photo = std::dynamic_pointer_cast<Photo>(objectForId(photoId));
    if (!photo)
        return;
    // A result for a photo turned since it was detected (a face may carry the rotation it was found at)
    // would put the rectangles in the wrong places: the photo is queued for detection again instead.
    for (const QVariant &face : faces) {
        const auto rotation = finiteNumber(face.toMap(), QStringLiteral("rotation"));
        if (rotation && int(*rotation) != photo->rotation())
            return;
    }
    photo->setFaceDetected(true);
    // A photo deleted or trashed meanwhile takes no boxes.
    if (faces.isEmpty() || !m_photos.containsObject(photo))
        return;

    platform::UndoManager &undo = undoManager();
    undo.disableUndoRegistration();
    const bool wasSilent = m_silentMode;
    m_silentMode = true;
    noteEverythingChanged();
    willChangeValueForKey(BoxesKey);
    ShellHooks &shell = ShellHooks::current();
    shell.setKvoRedrawEnabled(false);

    BoxList made;
    for (const QVariant &value : faces) {
        const QVariantMap face = value.toMap();
        const auto x = finiteNumber(face, QStringLiteral("xScale"));
        const auto y = finiteNumber(face, QStringLiteral("yScale"));
        const auto w = finiteNumber(face, QStringLiteral("wScale"));
        const auto h = finiteNumber(face, QStringLiteral("hScale"));
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0)
            continue; // not a rectangle
        const QRectF rect {float(*x), float(*y), float(*w), float(*h)};
        if (photoHasFaceAt(*photo, rect))
            continue;
        const auto id = finiteNumber(face, QStringLiteral("objectId"));
        BoxPtr box = Box::createWithFaceScaleRect(rect, photo, id ? std::optional<double>(*id) : std::nullopt);
        box->setImageBeingCreated(true);
        addBoxToPhoto(box, photo);
        made.append(box);
    }
    createImagesForBoxes(made);

    shell.setKvoRedrawEnabled(true);
    didChangeValueForKey(BoxesKey);
    m_silentMode = wasSilent;
    undo.enableUndoRegistration();

    LibraryShellHooks::current().detectedFacesAdded(photo, made.size(), m_faceDetectQueue.size());
}

ObjectManager::BoxList ObjectManager::boxesToCreate() const
{
    std::lock_guard<std::mutex> lock(m_boxesToCreateLock);
    return m_boxesToCreate;
}

void ObjectManager::createImagesForBoxes(const BoxList &boxes)
{
    if (!boxes.isEmpty())
        LibraryShellHooks::current().facesToDescribe();
    for (const BoxPtr &box : boxes)
        if (box)
            box->setImageBeingCreated(true);
    bool start = false;
    {
        // The running flag is tested and set under the queue's lock, and the thread clears it under the same
        // lock when it ends, so no box is ever left waiting without a thread.
        std::lock_guard<std::mutex> lock(m_boxesToCreateLock);
        for (const BoxPtr &box : boxes)
            if (box)
                m_boxesToCreate.append(box);
        if (m_boxesToCreate.isEmpty() || m_stopFaceImages)
            return;
        if (m_boxCreationRunning)
            m_boxesQueued.notify_all(); // an idle thread takes them at once
        else
            m_boxCreationRunning = start = true;
    }
    if (start) {
        endBackgroundWorkWithApplication();
        std::thread([this] { faceImageThread(); }).detach();
    }
}

// The boxes at the front of the queue by photo (the lock held): a photo's boxes together, at most as many photos as
// the computer has cores, looking a little way into the queue only, so that a long queue costs no more per step.
std::vector<ObjectManager::BoxList> ObjectManager::frontPhotosToCut() const
{
    const size_t most = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostFaceImageThreads);
    const qsizetype lookAhead = std::min<qsizetype>(m_boxesToCreate.size(), 64 * qsizetype(most));
    std::vector<BoxList> photos;
    std::vector<std::shared_ptr<Photo>> owners;
    for (qsizetype i = 0; i < lookAhead; ++i) {
        const BoxPtr &box = m_boxesToCreate[i];
        const auto owner = box->photo();
        const auto same = owner ? std::find(owners.begin(), owners.end(), owner) : owners.end();
        if (same != owners.end()) {
            BoxList &boxes = photos[size_t(same - owners.begin())];
            if (!boxes.contains(box))
                boxes.append(box);
        } else if (photos.size() < most) {
            photos.push_back({box});
            owners.push_back(owner);
        }
    }
    return photos;
}

// Works the queue from the front; when it runs empty, waits a while for more boxes before it ends.
void ObjectManager::faceImageThread()
{
    std::unique_lock<std::mutex> lock(m_boxesToCreateLock);
    const auto waiting = [this] { return m_stopFaceImages || !m_boxesToCreate.isEmpty(); };
    while ((waiting() || waitForBoxes(lock, m_boxesQueued, waiting)) && !m_stopFaceImages) {
        // The photos at the front of the queue, each with all its boxes waiting there, are cut side by side, each
        // photo's faces from one decode of its picture. The boxes stay queued while their images are made, so that a
        // save keeps them.
        const std::vector<BoxList> photos = frontPhotosToCut();
        lock.unlock();
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < photos.size(); ++i)
            helpers.emplace_back([&boxes = photos[i]] { Box::createImages(boxes); });
        Box::createImages(photos.front());
        for (std::thread &helper : helpers)
            helper.join();
        lock.lock();
        BoxList batch;
        for (const BoxList &boxes : photos)
            batch += boxes;
        for (const BoxPtr &box : std::as_const(batch))
            m_boxesToCreate.removeOne(box);
        platform::MainThread::performAsync([this, batch, alive = std::weak_ptr<int>(m_lifeToken)] {
            for (const BoxPtr &box : batch)
                box->setImageBeingCreated(false);
            if (!alive.expired()) {
                for (const BoxPtr &box : batch)
                    facePictures().forget(box->boxId());
                announceFacesReady();
            }
        });
    }
    m_boxCreationRunning = false;
    m_boxesQueued.notify_all();
}

// A face whose picture is made joins the lists of faces, the status line's count and the face mode: those follow
// "boxes", announced once for all the faces made within one turn of the run loop.
void ObjectManager::announceFacesReady()
{
    if (std::exchange(m_facesReadyAnnouncementQueued, true))
        return;
    platform::MainThread::performOnNextTurn([this, alive = std::weak_ptr<int>(m_lifeToken)] {
        if (alive.expired())
            return;
        m_facesReadyAnnouncementQueued = false;
        announceWill(BoxesKey);
        announceDid(BoxesKey);
    });
}

void ObjectManager::endBackgroundWork()
{
    {
        std::unique_lock<std::mutex> lock(m_boxesToCreateLock);
        m_stopFaceImages = true;
        m_boxesQueued.notify_all();
        m_boxesQueued.wait(lock, [this] { return !m_boxCreationRunning.load(); });
    }
    blockUntilThreadRecreateThumbnailCachesExits();
}
