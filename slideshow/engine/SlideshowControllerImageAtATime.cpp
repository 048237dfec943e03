// The single-image display type: one photo at a time with a transition between photos, or the slow pan
// towards the centre (pan-and-scan, with fades only).
#include "SlideshowController.h"

#include "EngineRandom.h"
#include "SceneGraph.h"

#include <NotificationCenter.h>

#include <algorithm>
#include <cmath>

namespace {

// A random offset in 0 ... range - 1; no offset for an empty range.
int randomBelow(int range)
{
    return range > 0 ? EngineRandom::next() % range : 0;
}

// The size of a picture of aspect `aspect` drawn `height` high and at most `ratio` x height wide; a
// picture wider than that keeps its shape and gets lower, never squeezed.
QSizeF fittedSize(double height, double aspect, double ratio)
{
    if (aspect <= ratio)
        return {height * aspect, height};
    const double width = height * ratio;
    return {width, width / aspect};
}

// The size of the sprite, before its turn, that shows a picture of aspect `aspect` turned `degrees` clockwise
// fitted as fittedSize fits it: a quarter turn fits the turned shape and swaps the sprite's sides, so that a
// turned photo shows whole.
QSizeF fittedSpriteSize(double height, double aspect, double ratio, int degrees)
{
    if (degrees != 90 && degrees != 270)
        return fittedSize(height, aspect, ratio);
    return fittedSize(height, 1.0 / aspect, ratio).transposed();
}

} // namespace

float SlideshowController::surfaceHeightInLocalUnits()
{
    float w = 0, h = 0, cx = 0, cy = 0, cz = 0;
    m_slideshowView->screenWidth(&w, &h);
    m_slideshowView->cameraPositionWithXYZ(&cx, &cy, &cz);
    const double H = SlideshowSurface::screenHeightInLocalUnits(2.0 * std::atan2(h * 0.5, double(cz)), cz);
    // With the camera at -15 this is the height in pixels; keep rounding noise out of the truncated sizes.
    return float(std::round(H * 1000.0) / 1000.0);
}

int SlideshowController::singleImageDecodeSize(double scale) const
{
    float w = 0, h = 0;
    m_slideshowView->screenWidth(&w, &h);
    return int(std::ceil(std::max(w, h) * scale));
}

int SlideshowController::slideDecodeSize(int photoIndex)
{
    // The fade's layout shows the whole photo fitted to the screen, so it is read no larger than it shows
    // there (a 4:3 photo on a wide screen takes the screen's height, not its width): less to decode,
    // convert and upload before the first frame. The other transitions turn it in perspective and take
    // the screen's size.
    const int screen = singleImageDecodeSize(1.0);
    const QSize stored = m_photos && currentRecord()->transitionType() == 1 ? m_photos->pixelSize(photoIndex) : QSize();
    if (stored.isEmpty())
        return screen;
    const QSizeF shown = fittedSpriteSize(surfaceHeightInLocalUnits(), double(stored.width()) / stored.height(),
                                          m_slideshowView->screenRatio(), m_photos->directionInDegrees(photoIndex));
    const double scale = std::max(shown.width() / stored.width(), shown.height() / stored.height());
    const double needed = std::ceil(scale * std::max(stored.width(), stored.height()) - 1e-6);
    return std::clamp(int(needed), 1, screen);
}

void SlideshowController::initializeImageAtATime()
{
    m_slideshowView->makeContextCurrent();
    m_slideshowView->setNavButtonsEnabled(true);
    const auto record = currentRecord();
    record->dumpSlideshow();
    m_slideshowView->setCameraPositionWithXYZ(0, 0, -15);
    if (usingPanAndScan()) {
        m_slideshowView->setProjectionMode(0);
        m_panAndScanImages.clear();
        m_panAndScanImages.push_back(createNewMultiImageInfo(m_slideIndex));
        m_slideshowState = 2;
        return;
    }
    m_currentImage.reset();
    m_nextImage.reset();
    m_slideshowView->setProjectionMode(record->transitionType() == 1 ? 0 : 1);
    m_nextImage = spriteForPhoto(m_slideIndex);
    m_slideshowState = 1;
}

int SlideshowController::mirroredDirection(int degrees)
{
    return degrees == 90 ? 270 : (degrees == 270 ? 90 : degrees);
}

std::shared_ptr<QVTSprite> SlideshowController::spriteForPhoto(int photoIndex)
{
    const auto record = currentRecord();
    const QImage picture = takePicture(photoIndex, slideDecodeSize(photoIndex));
    const double aspect = picture.height() > 0 ? double(picture.width()) / picture.height() : 1.0;
    const int direction = m_photos ? m_photos->directionInDegrees(photoIndex) : 0;
    const int type = record->transitionType();
    if (type == 1) {
        const QSizeF size
            = fittedSpriteSize(surfaceHeightInLocalUnits(), aspect, m_slideshowView->screenRatio(), direction);
        auto sprite = std::make_shared<QVTSprite>(float(size.width()), float(size.height()), picture);
        sprite->setPositionWithXYZ(0, 0, 0);
        // The fade's layout faces the camera in y-up pixels, where GL turns counter-clockwise.
        sprite->setRotationWithXYZ(0, 0, float(mirroredDirection(direction)));
        return sprite;
    }
    const float side = m_slideshowView->frameWidth() < 200 ? 6.0f : 24.0f;
    auto sprite = std::make_shared<QVTSprite>(float(aspect * side), side, picture);
    sprite->setPositionWithXYZ(0, 0, 0);
    const float turned = float(mirroredDirection(direction));
    if (type >= 2 && type <= 4)
        sprite->setLocalRotationWithXYZ(0, 180, turned);
    else
        sprite->setRotationWithXYZ(0, 180, turned);
    return sprite;
}

void SlideshowController::initializeTransition()
{
    if (m_slideshowView)
        m_slideshowView->makeContextCurrent();
    const auto record = currentRecord();
    const int type = record->useRandomTransition() ? EngineRandom::next() % 7 + 1 : record->transitionType();
    m_transition = Transition::transitionForType(type);
}

void SlideshowController::updateImageAtATime()
{
    m_slideshowView->makeContextCurrent();
    SceneGraph &graph = SceneGraph::sharedManager();
    graph.clearRenderingQueue();
    const auto record = currentRecord();
    switch (m_slideshowState) {
    case 1:
        m_currentImage = std::move(m_nextImage);
        m_nextImage.reset();
        m_slideIndex = wrapIndex(m_slideIndex + 1);
        // The next photo is decoded on the worker while this one shows; its sprite is made when the
        // change to it begins.
        prefetchPicture(m_slideIndex, slideDecodeSize(m_slideIndex));
        m_slideshowState = 2;
        [[fallthrough]];
    case 2:
        if (m_timeInterval >= record->displayLength()) {
            ++m_imageDisplayCount;
            m_timeInterval = 0;
            if (!m_nextImage)
                m_nextImage = spriteForPhoto(m_slideIndex);
            if (record->transitionType() == 0) {
                m_slideshowState = 1;
            } else {
                m_slideshowState = 3;
                initializeTransition();
                if (m_transition)
                    m_transition->setImage1(m_currentImage, m_nextImage);
            }
        }
        graph.addRenderObject(m_currentImage);
        break;
    case 3: {
        // A transition length of 0 (a record decoded as stored) is an instant change.
        const float length = record->transitionLength();
        const float t = length > 0 ? float(m_timeInterval / length) : 1.0f;
        if (m_transition)
            m_transition->updateTransition(t);
        if (!(length > 0) || m_timeInterval >= length) {
            m_timeInterval = 0;
            m_slideshowState = 1;
        }
        graph.addRenderObject(m_transition);
        break;
    }
    case 4:
    case 5:
        m_slideshowState = 2;
        break;
    default:
        break;
    }
}

std::shared_ptr<MultiImageInfo> SlideshowController::createNewMultiImageInfo(int photoIndex)
{
    auto info = std::make_shared<MultiImageInfo>(takePicture(photoIndex, singleImageDecodeSize(1.25)));
    const float x = float(EngineRandom::next() % 320 - 160);
    const float y = float(EngineRandom::next() % 240 - 120);
    info->setPositionWithXYZ(x, y, 0);
    info->setStartWithXYZ(x, y, 0);
    info->setTargetWithXYZ(0, 0, 0);
    info->clearProgress();
    info->setMovementTime(10);
    info->setLoadingStatus(2);
    info->setLocalRotationWithXYZ(0, 0,
                                  float(mirroredDirection(m_photos ? m_photos->directionInDegrees(photoIndex) : 0)));
    return info;
}

void SlideshowController::preparePanAndScanObject(const std::shared_ptr<MultiImageInfo> &info, bool hasOld)
{
    float w = 0, h = 0;
    m_slideshowView->screenWidth(&w, &h);
    const double H = surfaceHeightInLocalUnits();
    const double r = m_slideshowView->screenRatio();

    auto sprite = std::make_shared<QVTSprite>(1.0f, 1.0f, info->image());
    // The ranges and the face box are in pixels of the stored picture, whatever size it was decoded at.
    QSize stored = m_photos ? m_photos->pixelSize(m_slideIndex) : QSize();
    if (stored.isEmpty()) {
        int iw = 0, ih = 0;
        sprite->imageWidth(&iw, &ih);
        stored = QSize(iw, ih);
    }
    const double iw = stored.width();
    const double ih = stored.height() > 0 ? stored.height() : 1;
    const bool centreHalf = m_variant.panAndScanAimsAtCentreHalf;
    QRectF box;
    if (centreHalf)
        box = QRectF(iw * 0.25, ih * 0.25, iw * 0.5, ih * 0.5);
    else if (m_photos)
        box = m_photos->masterBoxForImageSize(m_slideIndex, QSizeF(iw, ih));
    if (!centreHalf && box.isEmpty())
        box = QRectF(0.25, 0.25, 0.5, 0.5);

    const QSizeF size = fittedSize(H * 1.25, iw / ih, r);
    sprite->setWidth(float(size.width()), float(size.height()));
    info->setSprite(sprite);
    info->setLoadingStatus(3);
    info->setEncompassingBox(box);

    int rangeX = 0;
    int rangeY = 0;
    if (centreHalf) {
        // Half the box in pixels of the picture; an empty range gives no offset.
        rangeX = int(std::trunc(box.width() * 0.5));
        rangeY = int(std::trunc(box.height() * 0.5));
    } else {
        rangeX = int(std::trunc((iw / w) * std::trunc(box.width() * 0.5)));
        rangeY = int(std::trunc((ih / H) * std::trunc(box.height() * 0.5)));
        if (rangeX <= 0)
            rangeX = int(std::trunc(iw * 0.75));
        if (rangeY <= 0)
            rangeY = int(std::trunc(ih * 0.75));
    }

    double x = 0;
    {
        const bool c = chance(45);
        const double dl = std::fabs(box.x() - w / 2.0);
        const double dr = std::fabs(box.x() + box.width() - w / 2.0);
        bool positive;
        if (dl < dr)
            positive = !c;
        else if (dl > dr)
            positive = c;
        else
            positive = chance(50);
        const int offset = randomBelow(rangeX);
        x = positive ? offset : -offset;
    }
    double y = 0;
    {
        const bool c = chance(65);
        const double dt = std::fabs(box.y() - h / 2.0);
        const double db = std::fabs(box.y() + box.height() - h / 2.0);
        bool positive;
        if (dt < db)
            positive = c;
        else if (dt > db)
            positive = !c;
        else
            positive = chance(50);
        const int offset = randomBelow(rangeY);
        y = positive ? offset : -offset;
    }
    x = std::clamp(x, -w / 8.0, w / 8.0);
    y = std::clamp(y, -h / 8.0, h / 8.0);
    info->setPositionWithXYZ(float(x), float(y), 0);
    info->setStartWithXYZ(float(x), float(y), 0);
    info->setTargetWithXYZ(0, 0, 0);
    if (!hasOld) {
        m_slideshowState = 1;
        m_timeInterval = 0;
    }
    m_slideIndex = wrapIndex(m_slideIndex + 1);
    prefetchPicture(m_slideIndex, singleImageDecodeSize(1.25));
}

void SlideshowController::updatePanAndScan()
{
    m_slideshowView->makeContextCurrent();
    SceneGraph &graph = SceneGraph::sharedManager();
    graph.clearRenderingQueue();
    const auto record = currentRecord();
    if (m_panAndScanImages.empty())
        m_panAndScanImages.push_back(createNewMultiImageInfo(m_slideIndex));
    const float step = m_variant.panAndScanStepsByUpdateInterval ? record->updateInterval() : float(m_elapsedTime);
    std::shared_ptr<MultiImageInfo> oldInfo;
    std::shared_ptr<MultiImageInfo> newInfo = m_panAndScanImages.back();
    if (m_panAndScanImages.size() >= 2)
        oldInfo = m_panAndScanImages.front();

    switch (m_slideshowState) {
    case 1:
        if (oldInfo)
            m_panAndScanImages.erase(m_panAndScanImages.begin());
        m_panAndScanImages.push_back(createNewMultiImageInfo(m_slideIndex));
        oldInfo = m_panAndScanImages.front();
        newInfo = m_panAndScanImages.back();
        m_slideshowState = 2;
        [[fallthrough]];
    case 2:
        switch (newInfo->loadingStatus()) {
        case 0:
            MultiImageInfo::startLoading(newInfo);
            break;
        case 2:
            preparePanAndScanObject(newInfo, oldInfo != nullptr);
            break;
        default:
            break;
        }
        if (oldInfo) {
            oldInfo->updateWithInterval(step);
            if (m_timeInterval >= record->displayLength() && newInfo->loadingStatus() == 3) {
                m_slideshowState = 3;
                m_timeInterval = 0;
                if (m_variant.panAndScanCountsPictures)
                    ++m_imageDisplayCount;
                initializeTransition();
                if (m_transition)
                    m_transition->setImage1(oldInfo->sprite(), newInfo->sprite());
            }
            graph.addRenderObject(oldInfo);
        }
        break;
    case 3: {
        if (oldInfo)
            oldInfo->updateWithInterval(step);
        newInfo->updateWithInterval(step);
        const float length = record->transitionLength();
        const float t = length > 0 ? float(m_timeInterval / length) : 1.0f;
        if (m_transition)
            m_transition->updateTransition(t);
        if (oldInfo && oldInfo->sprite())
            oldInfo->setAlpha(oldInfo->sprite()->alpha());
        if (newInfo->sprite())
            newInfo->setAlpha(newInfo->sprite()->alpha());
        if (!(length > 0) || m_timeInterval >= length) {
            m_slideshowState = 1;
            m_timeInterval = 0;
            ++m_currentlyDisplayedSlideIndex;
            if (int(m_currentlyDisplayedSlideIndex) >= photoCount()) {
                m_currentlyDisplayedSlideIndex = 0;
                if (m_variant.notifications)
                    platform::NotificationCenter::defaultCenter().postNotificationName(
                        SlideshowNotifications::WatchedEntirePhotoSet);
            }
        }
        if (oldInfo)
            graph.addRenderObject(oldInfo);
        graph.addRenderObject(newInfo);
        break;
    }
    case 4:
    case 5:
        m_slideshowState = 2;
        break;
    default:
        break;
    }
}
