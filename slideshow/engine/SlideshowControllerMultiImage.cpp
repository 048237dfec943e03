// The multiple-image display type: thumbnails drift across the screen at different depths; every
// multiImageLength seconds the camera pulls back, the cloud spins once and the camera comes back.
#include "SlideshowController.h"

#include "EngineRandom.h"
#include "EngineVersion.h"
#include "SceneGraph.h"

#include <EasingCurve.h>

#include <algorithm>
#include <cmath>

namespace {

// Horizontal for directions 0 and 1 (and any direction outside 0 ... 3), vertical for 2 and 3.
int axisForDirection(int direction)
{
    return direction == 2 || direction == 3 ? 1 : 0;
}

// A moving photo's picture: the thumbnail, or the picture read at `pictureSize` (may run on a loader thread).
QImage movingPhotoPicture(const PictureSource *photos, int index, int pictureSize)
{
    // The plain pointer does not keep the source alive. The caller must do so, which the loading
    // function in updateMultiImage does by holding its own copy of m_photos.
    if (!photos)
        return {};
    return pictureSize > 0 ? photos->picture(index, pictureSize) : photos->thumbnail(index);
}

} // namespace

int SlideshowController::multiImageDirectionSign(const Slideshow &record) const
{
    switch (record.multiImageDirection()) {
    case 1:
    case 2:
        return 1;
    default: // 0, 3, and directions the type has no meaning for, which run as 0
        return -1;
    }
}

// Starts the cloud with a single photo; updateMultiImage adds the others over time. m_miSavedZLoc
// has to be set before the first addMultiImageObject call, which reads it as the photo's depth.
void SlideshowController::initializeMultiImage()
{
    m_slideshowView->setProjectionMode(1);
    m_slideshowView->setCameraPositionWithXYZ(0, 0, -15);
    m_slideshowView->setNavButtonsEnabled(false);
    m_multiImageInfo.clear();
    m_miSavedZLoc = 40;
    m_multiImageIndex = 0;
    addMultiImageObject(m_multiImageIndex, false);
    m_multiImageIndex = wrapIndex(m_multiImageIndex + 1);
    m_multiImageAddTime = now();
    m_slideIndex = 0;
    m_slideshowState = 2;
}

// Places a new photo at the depth saved in m_miSavedZLoc, aims it at the opposite side, then moves
// the saved depth on for the next photo. Without addOffscreen the distance from the middle is 0 to
// 99, so a photo can appear in the middle of the view.
void SlideshowController::addMultiImageObject(int photoIndex, bool addOffscreen)
{
    const auto record = currentRecord();
    const int direction = record->multiImageDirection();
    const int axis = axisForDirection(direction);
    record->setMultiImageAxis(axis);
    const float s = float(multiImageDirectionSign(*record));
    const float z = m_miSavedZLoc;
    float x, y, targetX, targetY;
    const int entry = m_variant.multiImageEntryOffset;
    if (axis == 0) {
        const int a = EngineRandom::next() % 100 + (addOffscreen ? entry : 0);
        x = s * float(a);
        y = float(EngineRandom::next() % 40 - 20);
        // The angle is about 45 degrees in radians, with a cosine near 0.707. At depth 40 the goal
        // lies at the entry offset itself, at depth 80 about 28.3 units further out, so deeper
        // photos are sent further.
        targetX = -s * float((z - 40) * std::cos(0.785385) + entry);
        targetY = y;
    } else {
        x = float(EngineRandom::next() % 50 - 25);
        const int a = EngineRandom::next() % 100 + (addOffscreen ? 30 : 0);
        y = s * float(a);
        targetY = -s * float((z - 40) * std::cos(0.785385) + 30);
        targetX = x;
    }
    auto info = std::make_shared<MultiImageInfo>(
        movingPhotoPicture(m_photos.get(), photoIndex, m_variant.multiImagePictureSize));
    info->setPhotoIndex(photoIndex);
    info->setPositionWithXYZ(x, y, z);
    info->setStartWithXYZ(x, y, z);
    info->setTargetWithXYZ(targetX, targetY, z);
    info->setLocalRotationWithXYZ(0, 180, 0);
    info->clearProgress();
    info->setMovementTime(50);
    // The picture is already in hand, so the loading state is passed over and the next drifting
    // tick makes the sprite.
    info->setLoadingStatus(2);
    // Deeper photos are dimmer: 1 at depth 40, 0.75 at 60 and 0.5 at 80.
    const float b = 1.0f - (m_miSavedZLoc - 40.0f) * 0.0125f;
    for (int corner = 0; corner < 4; ++corner)
        info->setCornerColor(corner, b, b, b, 0);
    m_multiImageInfo.push_back(info);
    // Depth grows by 0 to 4.995 per photo, and past 80 it starts again at 40. Neighbours in the
    // list therefore tend to lie close in depth without sharing one plane.
    m_miSavedZLoc += float(EngineRandom::next() % 1000) * 0.005f;
    if (m_miSavedZLoc > 80)
        m_miSavedZLoc = 40;
}

// Sends a photo that has finished its path on a new one, for sets too small to replace it with
// another. The object and its photo index stay, but the sprite goes, and status 0 makes
// updateMultiImage read the picture again.
void SlideshowController::resetMultiImageObject(const std::shared_ptr<MultiImageInfo> &info)
{
    info->releaseSprite();
    info->setLoadingStatus(0);
    const auto record = currentRecord();
    const int direction = record->multiImageDirection();
    const float sign = direction == 0 || direction == 2 ? -1.0f : 1.0f;
    const float z = m_miSavedZLoc;
    float x, y;
    if (axisForDirection(direction) == 0) {
        x = sign * float(EngineRandom::next() % 20 + m_variant.multiImageEntryOffset);
        y = float(EngineRandom::next() % 40 - 20);
        // The goal is the starting point mirrored through the middle, at the same height and
        // depth.
        info->setTargetWithXYZ(-x, y, z);
    } else {
        x = float(EngineRandom::next() % 50 - 25);
        y = sign * float(EngineRandom::next() % 20 + 30);
        info->setTargetWithXYZ(x, -y, z);
    }
    m_miSavedZLoc += float(EngineRandom::next() % 1000) * 0.005f;
    if (m_miSavedZLoc > 80)
        m_miSavedZLoc = 40;
    info->setPositionWithXYZ(x, y, z);
    info->setStartWithXYZ(x, y, z);
    info->clearProgress();
}

// State 2 drifts, 4 pulls the camera back, 3 spins the cloud and 5 brings the camera in, after
// which 2 follows again. The photos advance along their paths in state 2 alone, so the cloud holds
// its shape during the camera moves and the spin.
void SlideshowController::updateMultiImage()
{
    m_slideshowView->makeContextCurrent();
    const int minor = engineSystemMinorVersion();
    const auto record = currentRecord();
    const int direction = record->multiImageDirection();
    const bool horizontal = axisForDirection(direction) == 0;

    // A photo joins every 5 s; the list stops growing at the cap, so hours of play keep a bounded set.
    if (now() - m_multiImageAddTime >= 5.0) {
        // The clock restarts and the index below moves on even when the cap keeps a photo from
        // being added.
        m_multiImageAddTime = now();
        if (int(m_multiImageInfo.size()) < kMaximumMovingPhotos)
            addMultiImageObject(m_multiImageIndex, false);
        m_multiImageIndex = wrapIndex(m_multiImageIndex + 1);
    }

    if (m_slideshowState == 1)
        m_slideshowState = 2;
    switch (m_slideshowState) {
    case 2: {
        SceneGraph &graph = SceneGraph::sharedManager();
        // The queue is cleared and refilled in this state alone. The other states leave it as the
        // last drifting tick built it, so those photos stay queued while the camera moves.
        graph.clearRenderingQueue();
        // The state changes but the pass below still runs on this tick; it fills the queue that
        // states 4, 3 and 5 go on using.
        if (m_timeInterval >= record->multiImageLength()) {
            m_slideshowState = 4;
            m_timeInterval = 0;
        }
        // The loop runs over a copy because it erases from the member list and appends to it,
        // which would invalidate the iterators of a loop over the list itself.
        const auto pass = m_multiImageInfo;
        for (const auto &info : pass) {
            info->updateWithInterval(float(m_elapsedTime));
            if (info->progress() >= 1.0f) {
                // With more than 15 photos a finished one makes way for another from the list;
                // with 15 or fewer the same object is sent round again.
                if (photoCount() > 15) {
                    m_multiImageInfo.erase(std::find(m_multiImageInfo.begin(), m_multiImageInfo.end(), info));
                    m_multiImageIndex = wrapIndex(m_multiImageIndex + 1);
                    addMultiImageObject(m_multiImageIndex, true);
                } else {
                    resetMultiImageObject(info);
                }
                // A finished photo has been removed or has lost its sprite, so the steps below
                // must not touch it.
                continue;
            }
            // The fade-in counts ticks, not time: from 0 it takes about a hundred of them.
            if (info->alpha() < 1.0f)
                info->setAlpha(info->alpha() + 0.01f);
            switch (info->loadingStatus()) {
            // As in the cover flow, the sprite is made on one tick and the photo is queued from
            // the next. The quad is 4:3 whatever the picture's exact shape, for example 32 x 24,
            // or 24 x 32 for portrait.
            case 2: {
                const QImage &picture = info->image();
                const bool portrait = picture.height() > picture.width();
                const float longSide = minor > 4 ? 32 : 16;
                const float shortSide = minor > 4 ? 24 : 12;
                auto sprite = std::make_shared<QVTSprite>(portrait ? shortSide : longSide,
                                                          portrait ? longSide : shortSide, picture);
                sprite->setLocalRotationWithXYZ(0, 180, 0);
                info->setSprite(sprite);
                info->setLoadingStatus(3);
                break;
            }
            case 3:
                graph.addRenderObject(info);
                break;
            // resetMultiImageObject leaves a photo in this status. It already travels along its
            // new path, because the update above does not depend on the status.
            case 0: {
                float x = 0, y = 0, z = 0;
                info->positionWithXYZ(&x, &y, &z);
                bool entered;
                switch (direction) {
                case 1:
                    entered = x >= -75;
                    break;
                case 2:
                    entered = y <= 30;
                    break;
                case 3:
                    entered = y >= -30;
                    break;
                default:
                    entered = x <= 75;
                    break;
                }
                if (entered) {
                    // The photo is read again on a thread of its own (it let go of its sprite).
                    MultiImageInfo::startLoading(
                        info, [photos = m_photos, index = info->photoIndex(), size = m_variant.multiImagePictureSize] {
                            // Works on captured copies and no member of the controller, as it may
                            // run on another thread.
                            return movingPhotoPicture(photos.get(), index, size);
                        });
                }
                break;
            }
            default:
                break;
            }
        }
        break;
    }
    case 4:
        if (m_timeInterval < 1) {
            m_slideshowView->setCameraPositionWithXYZ(0, 0,
                                                      platform::arctanCurveFromStart(-15, -75, float(m_timeInterval)));
        } else {
            m_slideshowState = 3;
            m_timeInterval = 0;
            // The last tick before 1 can stop short of the goal, so the exact distance is set
            // here; state 5 does the same for -15.
            m_slideshowView->setCameraPositionWithXYZ(0, 0, -75);
        }
        break;
    case 3: {
        // Clearing the time before t is worked out makes the last tick use t 0, the start of the
        // curve, so the cloud ends the spin at its starting angle.
        if (m_timeInterval >= 4) {
            m_slideshowState = 5;
            m_timeInterval = 0;
        }
        // Four units of time make one spin: after 2, t is 0.5.
        const float t = float(m_timeInterval * 0.25);
        const float angle = t >= 1 ? 0 : platform::arctanCurveFromStart(0, 359, t);
        for (const auto &info : m_multiImageInfo) {
            // The spin axis follows the drift: x for sideways movement, y for up and down.
            if (horizontal)
                info->setRotationWithXYZ(angle, 0, 0);
            else
                info->setRotationWithXYZ(0, angle, 0);
        }
        break;
    }
    case 5:
        if (m_timeInterval < 1) {
            m_slideshowView->setCameraPositionWithXYZ(0, 0,
                                                      platform::arctanCurveFromStart(-75, -15, float(m_timeInterval)));
        } else {
            m_timeInterval = 0;
            m_slideshowState = 2;
            m_slideshowView->setCameraPositionWithXYZ(0, 0, -15);
        }
        break;
    default:
        break;
    }
}
