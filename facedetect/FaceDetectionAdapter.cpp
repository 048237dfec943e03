/*
 * Pairs the start of each face detection with its result, to notice photos turned in between.
 * photoForDetection notes the rotation, and detectionCompleteForPhoto or detectionAbandoned takes
 * it back, so each start needs exactly one of the two. A result that still fits is stamped with
 * its rotation and passed to the object manager.
 */
#include "FaceDetectionAdapter.h"

#include "FaceDetector.h"
#include "ObjectManager.h"
#include "Photo.h"

const QString FaceDetectionAdapter::RotationKey = QStringLiteral("rotation");

FaceDetectionAdapter &FaceDetectionAdapter::shared()
{
    static FaceDetectionAdapter adapter;
    return adapter;
}

void FaceDetectionAdapter::install()
{
    FaceDetector::setObjectManager(&shared());
}

FaceDetectionPhoto FaceDetectionAdapter::photoForDetection(const std::shared_ptr<Photo> &photo)
{
    FaceDetectionPhoto read;
    // Nothing is noted for a null photo; the caller gets the default values.
    if (!photo)
        return read;
    read.photoId = photo->objectId();
    read.imagePath = photo->imagePath();
    read.rotation = photo->rotation();
    std::lock_guard<std::mutex> lock(m_lock);
    m_startRotations[read.photoId].append(read.rotation);
    return read;
}

double FaceDetectionAdapter::nextObjectId()
{
    return ObjectManager::sharedManager().nextObjectId();
}

// First in, first out: starts noted as 1 and then 2 are returned in that order. Emptied lists are
// erased, so a list that is found has an entry to take.
int FaceDetectionAdapter::takeStartRotation(double photoId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_startRotations.find(photoId);
    if (it == m_startRotations.end())
        return -1;
    const int rotation = it->takeFirst();
    if (it->isEmpty())
        m_startRotations.erase(it);
    return rotation;
}

void FaceDetectionAdapter::detectionCompleteForPhoto(double photoId, const QVariantList &boxes)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    // Taken before any other test, so the note is used up even when the photo is gone.
    const int started = takeStartRotation(photoId);
    const auto photo = std::dynamic_pointer_cast<Photo>(manager.objectForId(photoId));
    if (started < 0 || !photo) {
        manager.detectionCompleteForPhoto(photoId, boxes); // nothing to compare: taken as it comes
        return;
    }
    if (photo->rotation() != started) {
        // Stale: neither boxes nor the detected mark. The entry of the detection that just ended leaves the
        // queue after this result, so the photo goes to its end once more.
        ObjectManager::PhotoList &queue = manager.faceDetectQueue();
        // The ended detection's own entry counts as one, so a count of two means a repeat is
        // already waiting. With A and B queued, a stale A makes it A, B, A, and a second stale
        // result adds nothing.
        if (manager.photos().containsObject(photo) && queue.count(photo) < 2)
            queue.append(photo);
        return;
    }
    QVariantList stamped;
    stamped.reserve(boxes.size());
    for (const QVariant &box : boxes) {
        QVariantMap face = box.toMap();
        face.insert(RotationKey, started);
        stamped.append(face);
    }
    manager.detectionCompleteForPhoto(photoId, stamped);
}
