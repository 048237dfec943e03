#pragma once

#include "FaceDetectionHost.h"

#include <QHash>
#include <QList>

#include <memory>
#include <mutex>

class Photo;

// Connects the face detector to the library: identifiers come from the object manager's counter, and each
// photo's result reaches the object manager's detectionCompleteForPhoto on the main thread.
//
// A detection takes a while, and the user may turn the photo meanwhile: its boxes are then dropped and the
// photo is queued for detection again. The adapter notes the rotation code each detection starts from
// (photoForDetection), hands it on with every face ("rotation"), and drops a result whose photo has been
// turned since, queuing the photo once more so that it is detected as it is now shown. Results for photos
// that left the library are dropped by the object manager.
class FaceDetectionAdapter final : public FaceDetectionHost
{
public:
    // The adapter the program uses, registered with FaceDetector.
    static FaceDetectionAdapter &shared();
    static void install();

    // What the detector reads of the photo, noted for the result. Any thread.
    FaceDetectionPhoto photoForDetection(const std::shared_ptr<Photo> &photo);

    // A detection started through photoForDetection whose result will never be handed on (the run was
    // cancelled): forgets the rotation it started from. Any thread.
    void detectionAbandoned(double photoId) { takeStartRotation(photoId); }

    double nextObjectId() override;
    // Main thread.
    void detectionCompleteForPhoto(double photoId, const QVariantList &boxes) override;

    static const QString RotationKey;

private:
    // The rotation code the oldest detection of the photo still under way started from; -1 when none.
    int takeStartRotation(double photoId);

    std::mutex m_lock;
    QHash<double, QList<int>> m_startRotations;
};
