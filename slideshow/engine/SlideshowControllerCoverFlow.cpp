// The cover-flow display type: a row of standing pictures with reflections glides along x; each picture
// swings to face the camera and comes closer as it passes the centre.
#include "SlideshowController.h"

#include "EngineVersion.h"
#include "SceneGraph.h"

#include <EasingCurve.h>

#include <algorithm>

namespace {

// The prefetch, the read in addCoverFlowPhoto and the reload in updateCoverFlow all ask for this
// one size.
constexpr int kCoverFlowPictureSize = 800;

float coverFlowSpacing()
{
    return engineSystemMinorVersion() > 4 ? 32.0f : 16.0f;
}

// A missing sprite leaves both sides at 0 and so counts as landscape, as does a square picture.
bool isPortrait(const std::shared_ptr<QVTSprite> &sprite)
{
    int width = 0, height = 0;
    if (sprite)
        sprite->imageWidth(&width, &height);
    return height > width;
}

} // namespace

// A view narrower than 200 gets the 8 x 6 quad whatever the engine version. The shape is fixed at
// 4:3 rather than taken from the picture; portrait swaps the sides, so 32 x 24 becomes 24 x 32.
QSizeF SlideshowController::coverFlowQuadSize(bool portrait) const
{
    QSizeF size(32, 24);
    if (m_slideshowView && m_slideshowView->frameWidth() < 200)
        size = QSizeF(8, 6);
    else if (engineSystemMinorVersion() <= 4)
        size = QSizeF(16, 12);
    return portrait ? size.transposed() : size;
}

// Lays the row out away from the centre: with a spacing of 32 the eight pictures stand at x -8,
// -40 and so on to -232. Their sprites are made by the first updateCoverFlow call, not here.
void SlideshowController::initializeCoverFlow()
{
    const float sp = coverFlowSpacing();
    m_slideshowView->setProjectionMode(1);
    m_slideshowView->setCameraPositionWithXYZ(0, 2, -15);
    m_slideshowView->setNavButtonsEnabled(false);
    m_multiImageInfo.clear();
    m_mirrorImageInfo.clear();
    m_cfXAddLoc = -8;
    m_multiImageIndex = 0;
    // Fewer than eight photos repeat the list from its start.
    for (int i = 0; i < 8; ++i)
        addCoverFlowPhoto(wrapIndex(i), -8 - float(i) * sp);
    // With a short list this index lies past the end; updateCoverFlow sets it back to 0 before
    // using it, and the prefetch below makes the same choice.
    m_multiImageIndex = 8;
    // Later pictures enter where the eighth one starts, at -232 for a spacing of 32.
    m_cfXAddLoc = -8 - 7 * sp;
    prefetchPicture(m_multiImageIndex < photoCount() ? m_multiImageIndex : 0, kCoverFlowPictureSize);
    m_backgroundGradient = std::make_shared<GradientPanel>(
        QRectF(0, 0, 56, 40),
        GradientPanel::colorDictionary(
            {{{0.15f, 0.15f, 0.15f, 1}, {0.15f, 0.15f, 0.15f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}}));
    m_timeInterval = 0;
    m_startTime = now();
    m_cfMoveCount = 0;
    m_slideIndex = 0;
    m_slideshowState = 2;
}

// Appends a front and its reflection at the same position in the two lists. updateCoverFlow pairs
// them by that position, so the lists must grow and shrink together.
void SlideshowController::addCoverFlowPhoto(int photoIndex, float x)
{
    const int d = SlideshowController::mirroredDirection(m_photos ? m_photos->directionInDegrees(photoIndex) : 0);
    // One picture read once serves the front and its reflection, which share the sprite made from it.
    const QImage picture = takePicture(photoIndex, kCoverFlowPictureSize);
    auto front = std::make_shared<MultiImageInfo>(picture);
    front->setPhotoIndex(photoIndex);
    // Depth 30 and angle 150 are the values from which the approach in updateCoverFlow starts at x
    // -16, so a picture does not jump when it gets there.
    front->setPositionWithXYZ(x, 0, 30);
    front->setLocalRotationWithXYZ(0, 150, float(d));
    front->setLoadingStatus(2);
    m_multiImageInfo.push_back(front);

    auto reflection = std::make_shared<MultiImageInfo>();
    reflection->setPhotoIndex(photoIndex);
    reflection->setPositionWithXYZ(x, 0, 30);
    // 210 is the same turn as -150, the front's angle mirrored; updateCoverFlow goes on to set it
    // as -a.
    reflection->setLocalRotationWithXYZ(180, 210, float(d));
    // The reflection skips status 2, because the front's status drives the pair and the sprite
    // comes from the front.
    reflection->setLoadingStatus(3);
    float greys[4];
    // Two neighbouring corners are light and the opposite two dark. The light pair moves round
    // with the picture's turn, which keeps the fade running the same way on screen: corners 0 and
    // 1 for 0 degrees, 0 and 3 for 90.
    switch (d) {
    case 90:
        greys[0] = 0.8f, greys[1] = 0.1f, greys[2] = 0.1f, greys[3] = 0.8f;
        break;
    case 180:
        greys[0] = 0.1f, greys[1] = 0.1f, greys[2] = 0.8f, greys[3] = 0.8f;
        break;
    case 270:
        greys[0] = 0.1f, greys[1] = 0.8f, greys[2] = 0.8f, greys[3] = 0.1f;
        break;
    default:
        greys[0] = 0.8f, greys[1] = 0.8f, greys[2] = 0.1f, greys[3] = 0.1f;
        break;
    }
    for (int corner = 0; corner < 4; ++corner)
        reflection->setCornerColor(corner, greys[corner], greys[corner], greys[corner], greys[corner]);
    m_mirrorImageInfo.push_back(reflection);
}

void SlideshowController::updateCoverFlow()
{
    m_slideshowView->makeContextCurrent();
    const float sp = coverFlowSpacing();
    const float dt = float(m_timeInterval);
    SceneGraph &graph = SceneGraph::sharedManager();
    graph.clearRenderingQueue();
    graph.addPreRenderObject(m_backgroundGradient);

    m_cfMoveCount += dt;
    // Pictures move 2 units per unit of time, so half the spacing in time is one whole spacing in
    // distance: 16 x 2 = 32. The last picture has then gone from -232 to -200, and the new one
    // takes its old place with the gap kept.
    if (m_cfMoveCount >= sp * 0.5f) {
        m_cfMoveCount = 0;
        if (m_multiImageIndex >= photoCount())
            m_multiImageIndex = 0;
        addCoverFlowPhoto(m_multiImageIndex, m_cfXAddLoc);
        ++m_multiImageIndex;
        prefetchPicture(m_multiImageIndex < photoCount() ? m_multiImageIndex : 0, kCoverFlowPictureSize);
    }

    // States 1 to 5 all run as 3 here; in any other state the pictures are neither moved nor
    // queued.
    if (m_slideshowState >= 1 && m_slideshowState <= 5)
        m_slideshowState = 3;
    if (m_slideshowState == 3) {
        const auto fronts = m_multiImageInfo;
        const auto reflections = m_mirrorImageInfo;
        std::vector<std::shared_ptr<MultiImageInfo>> leaving;
        for (size_t i = 0; i < fronts.size() && i < reflections.size(); ++i) {
            const auto &f = fronts[i];
            const auto &r = reflections[i];
            switch (f->loadingStatus()) {
            // This tick only makes the shared sprite; the pair is moved and queued from the next
            // tick on, under status 3.
            case 2: {
                const QImage &picture = f->image();
                const bool portrait = picture.height() > picture.width();
                const QSizeF quad = coverFlowQuadSize(portrait);
                auto sprite = std::make_shared<QVTSprite>(float(quad.width()), float(quad.height()), picture);
                f->setSprite(sprite);
                f->setLoadingStatus(3);
                r->setImage(picture);
                r->setSprite(sprite);
                float x = 0, y = 0, z = 0;
                r->positionWithXYZ(&x, &y, &z);
                // The reflection hangs one quad height below the front, at y -24 for a landscape
                // quad of 32 x 24.
                r->setPositionWithXYZ(x, y - float(quad.height()), z);
                f->setImage(QImage()); // the texture holds the pixels now
                r->setImage(QImage());
                break;
            }
            case 3: {
                float x = 0, y = 0, z = 0;
                f->positionWithXYZ(&x, &y, &z);
                float rx = 0, ry = 0, rz = 0;
                f->localRotationWithXYZ(&rx, &ry, &rz);
                x += 2 * dt;
                if (x > 96)
                    leaving.push_back(f);
                // Between -5.5 and 7 the picture faces front at 180 and keeps the depth the
                // approach left it with. Outside this window the last angle and depth stay as they
                // are.
                if (x >= -16 && x <= 12) {
                    float a = 180;
                    if (x >= 7 && x < 12) {
                        // Leaving: t runs from 0 at x 7 through 0.5 at 9.5 towards 1 at 12.
                        const float t = (x - 7) * 0.2f;
                        a = platform::arctanCurveFromStart(180, 210, t);
                        z = platform::arctanCurveFromStart(15, 30, t);
                    } else if (x >= -16 && x < -5.5f) {
                        // Approaching: the factor is 1 / 10.5, the length of this stretch, so t is
                        // 0 at x -16, 0.5 at -10.75 and 1 at -5.5.
                        const float t = (x + 5.5f) * 0.095238097f + 1;
                        a = platform::arctanCurveFromStart(150, 180, t);
                        z = platform::arctanCurveFromStart(30, 15, t);
                    }
                    f->setLocalRotationWithXYZ(0, a, rz);
                    r->setLocalRotationWithXYZ(180, -a, rz);
                }
                // The shape is asked of the sprite because the front's image was emptied when the
                // sprite was made.
                const QSizeF quad = coverFlowQuadSize(isPortrait(f->sprite()));
                f->setPositionWithXYZ(x, y, z);
                r->setPositionWithXYZ(x, y - float(quad.height()), z);
                graph.addRenderObject(f);
                graph.addRenderObject(r);
                break;
            }
            case 0:
                MultiImageInfo::startLoading(f, [photos = m_photos, index = f->photoIndex()] {
                    return photos ? photos->picture(index, kCoverFlowPictureSize) : QImage();
                });
                break;
            default:
                break;
            }
        }
        // Pictures past x 96 are drawn this tick and dropped afterwards (they leave with the next clear).
        for (const auto &f : leaving) {
            const auto at = std::find(m_multiImageInfo.begin(), m_multiImageInfo.end(), f);
            if (at == m_multiImageInfo.end())
                continue;
            // The offset is taken before the erase, which invalidates the iterator, and then
            // removes the reflection at the same place so that the pairs still match.
            const auto offset = at - m_multiImageInfo.begin();
            m_multiImageInfo.erase(at);
            if (offset < std::ptrdiff_t(m_mirrorImageInfo.size()))
                m_mirrorImageInfo.erase(m_mirrorImageInfo.begin() + offset);
        }
    }
    // The time has been turned into movement; left standing, it would be counted again at the next
    // tick.
    m_timeInterval = 0;
}
