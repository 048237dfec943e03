#pragma once

#include <QString>
#include <QVariantList>

// What the face detector needs of the library's owner: fresh record identifiers for the faces it keeps,
// and the receiver of each photo's result. The object manager implements it (through an adapter) and
// registers it with FaceDetector at start-up; tests register recording fakes.
class FaceDetectionHost
{
public:
    virtual ~FaceDetectionHost() = default;

    // A fresh record identifier. Called on the detection thread; the owner serialises it.
    virtual double nextObjectId() = 0;

    // The result for one photo: one dictionary per face ("xScale", "yScale", "wScale", "hScale" as floats,
    // "objectId" as a double). Called on the main thread, once per detected photo, also with no face.
    virtual void detectionCompleteForPhoto(double photoId, const QVariantList &boxes) = 0;
};

// What the face detector reads of a photo, taken on the detection thread when the detection starts.
struct FaceDetectionPhoto
{
    double photoId = 0.0;
    QString imagePath; // the picture file
    int rotation = 0; // quarter turns clockwise in which the picture is shown (0 to 3)
};
