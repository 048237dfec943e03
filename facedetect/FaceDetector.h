#pragma once

#include "FaceDetectionHost.h"
#include "HaarCascade.h"
#include "HaarError.h"

#include <opencv2/core/mat.hpp>

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

// Finds the faces in one photo and hands their rectangles to the library's owner on the main thread.
// Class operations only: the trained cascades are loaded once, from the resource folder "Classifiers",
// when the first detection needs them, and are shared (read-only) by every detection.
class FaceDetector
{
public:
    // The cascades of a detection: one scanning cascade (none when it failed to load) and up to three
    // verification cascades, loaded ones only, in load order.
    struct Cascades
    {
        std::vector<std::shared_ptr<const HaarCascade>> detection;
        std::vector<std::shared_ptr<const HaarCascade>> verification;
    };

    // The library's owner, registered at start-up (not owned).
    static void setObjectManager(FaceDetectionHost *host);
    static FaceDetectionHost *objectManager();

    // Runs one detection and always ends with one hand-off of the photo's result (possibly empty) to
    // the object manager's detectionCompleteForPhoto on the main thread, without waiting for it. Called on
    // the detection worker thread, one photo at a time or several at once.
    static void detectFacesInPhoto(const FaceDetectionPhoto &photo);
    // The face dictionaries of one photo without the hand-off: empty when the cascades or the picture
    // cannot be read. Any thread; callers that run several detections at once hand the results on themselves.
    static QVariantList facesInPhoto(const FaceDetectionPhoto &photo, FaceDetectionHost &host);

    // The face dictionaries for one working image (8-bit, three channels in blue-green-red order), taking
    // one fresh identifier per kept face from the host. Empty, with *error set, after a scan failure.
    static QVariantList facesInWorkingImage(const cv::Mat &image, const Cascades &cascades, FaceDetectionHost &host,
                                            HaarError *error = nullptr);

    // The rectangles that survive the scan and both screens, before they become dictionaries (tools use it).
    static std::vector<struct WeightedRect> detectedRects(const cv::Mat &image, const Cascades &cascades,
                                                          HaarError *error = nullptr);

    // The resource names of the cascades, in load order.
    static QStringList detectionCascadeNames();
    static QStringList verificationCascadeNames();

    // The cascades in use: loaded from the resources on first use unless a test or tool set others.
    static std::shared_ptr<const Cascades> cascades();
    static void setCascades(const Cascades &cascades);

    // Face dictionary keys.
    static const QString XScaleKey;
    static const QString YScaleKey;
    static const QString WScaleKey;
    static const QString HScaleKey;
    static const QString ObjectIdKey;

    // Scan settings.
    static constexpr double ScaleFactor = 1.1;
    static constexpr double MinSizeFraction = 0.02;
    static constexpr double MinStdDev = 8.0;
    static constexpr double ConfidenceThreshold = 12.0;

private:
    static Cascades loadCascades();
};
