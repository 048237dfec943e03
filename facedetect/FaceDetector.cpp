/*
 * Scans a photo's picture with trained cascades and turns the surviving rectangles into
 * dictionaries of fractions. detectFacesInPhoto calls facesInPhoto, which obtains the cascades and
 * the picture and leads through facesInWorkingImage to detectedRects; the result then goes to the
 * registered host on the main thread. The host must be registered before detectFacesInPhoto runs,
 * or no result is delivered. Detections share one read-only cascade set, loaded on first use or
 * put in place by setCascades.
 */
#include "FaceDetector.h"

#include "ModelServices.h"

#include "HaarCascadeLoader.h"
#include "HaarObjectDetection.h"
#include "WorkingImage.h"
#include "WorkingImageCache.h"

#include "Bundle.h"
#include "Invocation.h"

#include <QDebug>
#include <QFileInfo>

#include <atomic>
#include <future>
#include <mutex>

const QString FaceDetector::XScaleKey = QStringLiteral("xScale");
const QString FaceDetector::YScaleKey = QStringLiteral("yScale");
const QString FaceDetector::WScaleKey = QStringLiteral("wScale");
const QString FaceDetector::HScaleKey = QStringLiteral("hScale");
const QString FaceDetector::ObjectIdKey = QStringLiteral("objectId");

namespace {

// Atomic because registration and the detections can be on different threads.
std::atomic<FaceDetectionHost *> registeredHost {nullptr};

// The flag lets the load from the resources run at most once; the mutex guards the pointer, which
// setCascades may replace at any time.
struct CascadeState
{
    std::once_flag loaded;
    std::mutex mutex;
    std::shared_ptr<const FaceDetector::Cascades> cascades;
};

CascadeState &cascadeState()
{
    static CascadeState state;
    return state;
}

// %1 takes the part in which the cascades differ, such as posnoise1_scalenoise1.
const QString CascadeStem = QStringLiteral("frontalface_size20_focus22_angnoise50_%1_hitrate0.995_"
                                           "featuresetALL_maxfeatures0_randomdepth0");

using CascadeRead = std::future<std::shared_ptr<const HaarCascade>>;

// Starts reading the cascades of `names`, each on a thread of its own: reading the files is most of the wait
// before the first photo's faces.
std::vector<CascadeRead> startReading(const QStringList &names)
{
    const platform::Bundle &bundle = platform::Bundle::mainBundle();
    std::vector<CascadeRead> reads;
    for (const QString &name : names) {
        const QString path = bundle.pathForResource(name, QStringLiteral("xml"), QStringLiteral("Classifiers"));
        // A missing resource leaves no empty place, so the result can be shorter than names.
        if (path.isEmpty()) {
            qWarning().noquote() << "Face detection: no cascade resource" << name;
            continue;
        }
        // launch::async forces a thread at once; the default policy could put the reading off
        // until get(). The path is captured by value because the loop variable is gone while the
        // thread still runs.
        reads.push_back(std::async(std::launch::async, [path]() -> std::shared_ptr<const HaarCascade> {
            QString error;
            auto cascade = HaarCascadeLoader::load(path, &error);
            if (!cascade)
                qWarning().noquote() << "Face detection: cascade refused:" << error;
            return cascade;
        }));
    }
    return reads;
}

// A cascade that cannot be found or loaded is skipped: the next one takes its slot.
void collectInto(std::vector<CascadeRead> &reads, std::vector<std::shared_ptr<const HaarCascade>> &table)
{
    // get() waits for each read in turn, so the table follows the order of the names, whichever
    // file finishes first.
    for (CascadeRead &read : reads)
        if (auto cascade = read.get())
            table.push_back(std::move(cascade));
}

// Plain pointers for the scan, valid only as long as the shared pointers they come from.
std::vector<const HaarCascade *> table(const std::vector<std::shared_ptr<const HaarCascade>> &cascades)
{
    std::vector<const HaarCascade *> pointers;
    for (const auto &c : cascades)
        pointers.push_back(c.get());
    return pointers;
}

// Takes pixels to fractions of the image: x = 160 in an image 640 wide becomes 0.25. Both sides
// must be above zero, which detectedRects ensures by returning nothing for an empty image.
QVariantMap faceDictionary(const WeightedRect &r, int width, int height, double objectId)
{
    // Fractions in single precision: the coordinate as a float times the float reciprocal of the side.
    const float invW = 1.0f / float(width);
    const float invH = 1.0f / float(height);
    return {{FaceDetector::XScaleKey, QVariant::fromValue(float(r.x) * invW)},
            {FaceDetector::YScaleKey, QVariant::fromValue(float(r.y) * invH)},
            {FaceDetector::WScaleKey, QVariant::fromValue(float(r.width) * invW)},
            {FaceDetector::HScaleKey, QVariant::fromValue(float(r.height) * invH)},
            {FaceDetector::ObjectIdKey, QVariant::fromValue(objectId)}};
}

} // namespace

void FaceDetector::setObjectManager(FaceDetectionHost *host)
{
    registeredHost.store(host);
}

FaceDetectionHost *FaceDetector::objectManager()
{
    return registeredHost.load();
}

QStringList FaceDetector::detectionCascadeNames()
{
    return {CascadeStem.arg(QStringLiteral("posnoise1_scalenoise1"))};
}

QStringList FaceDetector::verificationCascadeNames()
{
    return {CascadeStem.arg(QStringLiteral("posnoise0_scalenoise0")),
            CascadeStem.arg(QStringLiteral("posnoise0_scalenoise1")),
            CascadeStem.arg(QStringLiteral("posnoise1_scalenoise0"))};
}

FaceDetector::Cascades FaceDetector::loadCascades()
{
    // Both groups are started before either is collected, so all four files are read side by side.
    std::vector<CascadeRead> detection = startReading(detectionCascadeNames());
    std::vector<CascadeRead> verification = startReading(verificationCascadeNames());
    Cascades c;
    collectInto(detection, c.detection);
    collectInto(verification, c.verification);
    return c;
}

std::shared_ptr<const FaceDetector::Cascades> FaceDetector::cascades()
{
    CascadeState &state = cascadeState();
    // Threads that arrive during the first load wait here until it is done. The inner lock is
    // released before the one below is taken, as this mutex cannot be locked twice by one thread.
    std::call_once(state.loaded, [&state] {
        std::lock_guard lock(state.mutex);
        if (!state.cascades)
            state.cascades = std::make_shared<const Cascades>(loadCascades());
    });
    std::lock_guard lock(state.mutex);
    // The caller gets its own shared pointer, so a detection under way keeps its set when
    // setCascades puts in another.
    return state.cascades;
}

void FaceDetector::setCascades(const Cascades &cascades)
{
    CascadeState &state = cascadeState();
    // Uses up the flag with an empty call, so a later cascades() does not load from the resources.
    // If a load is already running, this waits for it, and the set given here then replaces the
    // loaded one.
    std::call_once(state.loaded, [] {});
    std::lock_guard lock(state.mutex);
    state.cascades = std::make_shared<const Cascades>(cascades);
}

std::vector<WeightedRect> FaceDetector::detectedRects(const cv::Mat &image, const Cascades &cascades, HaarError *error)
{
    // Returns without setting *error: having nothing to scan is not a scan failure.
    if (cascades.detection.empty() || image.empty())
        return {};
    // Two percent of each side, cut to whole pixels: an image of 1000 x 640 gives 20 x 12.
    const cv::Size minSize(int(float(image.cols * MinSizeFraction)), int(float(image.rows * MinSizeFraction)));
    const std::vector<const HaarCascade *> detection = table(cascades.detection);
    const std::vector<const HaarCascade *> verification = table(cascades.verification);
    auto rects = kxHaarDetectObjectsVerified(image, detection, verification, ScaleFactor, KX_HAAR_DO_CANNY_PRUNING,
                                             minSize, MinStdDev, error);
    // No value means the scan failed, with the reason in *error; a scan that finds no face gives
    // an empty list instead.
    if (!rects)
        return {};
    // Both screens shorten the list in place. Containment goes first and so still sees weak
    // rectangles that the confidence screen may drop next; swapping them could change which faces
    // remain.
    kxScreenDetectionContained(*rects);
    kxScreenDetectionConfidences(*rects, ConfidenceThreshold);
    return *rects;
}

QVariantList FaceDetector::facesInWorkingImage(const cv::Mat &image, const Cascades &cascades, FaceDetectionHost &host,
                                               HaarError *error)
{
    QVariantList boxes;
    // Identifiers are drawn only after the screens, so rejected rectangles use none up.
    for (const WeightedRect &r : detectedRects(image, cascades, error))
        boxes.append(faceDictionary(r, image.cols, image.rows, host.nextObjectId()));
    return boxes;
}

void FaceDetector::detectFacesInPhoto(const FaceDetectionPhoto &photo)
{
    // Read once, so the identifiers and the hand-off go to the same host even if another is
    // registered meanwhile.
    FaceDetectionHost *host = objectManager();
    if (!host) {
        ModelServices::reportMissingService("the face-detection adapter (FaceDetectionAdapter::install)");
        qWarning() << "Face detection: no object manager to hand the result to";
        return;
    }
    const QVariantList boxes = facesInPhoto(photo, *host);
    // Only queued here, so the host must still exist when the main thread gets to it. An empty
    // list is sent as well.
    asyncPerformSelectorOnMainThread(host, &FaceDetectionHost::detectionCompleteForPhoto, photo.photoId, boxes);
}

QVariantList FaceDetector::facesInPhoto(const FaceDetectionPhoto &photo, FaceDetectionHost &host)
{
    QVariantList boxes;
    // Held for the whole scan, which works on plain pointers into this set.
    const std::shared_ptr<const Cascades> loaded = cascades();
    // Checked first, so no picture is decoded when there is no scanning cascade or no file.
    if (!loaded->detection.empty() && QFileInfo(photo.imagePath).isFile()) {
        // The working image the import kept, when it did: the picture is not decoded again.
        cv::Mat image = WorkingImageCache::shared().take(photo.photoId, photo.imagePath, photo.rotation);
        // Nothing was kept for this photo, so the picture is decoded now, turned upright.
        if (image.empty())
            image = WorkingImage::toBgr(WorkingImage::uprightImage(photo.imagePath, photo.rotation));
        HaarError error;
        if (!image.empty())
            boxes = facesInWorkingImage(image, *loaded, host, &error);
        // A failed scan is logged and the list stays empty, so the caller cannot tell it from a
        // photo without faces.
        if (error.failed())
            qWarning().noquote() << "Face detection failed:" << error.toString();
    }
    return boxes;
}
