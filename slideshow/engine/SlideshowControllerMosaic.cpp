// The mosaic display type: a photo as twelve tiles on a dark blue gradient; at each change the tiles of
// the photo on show fly apart while those of the next photo fly in and assemble.
#include "SlideshowController.h"

#include "EngineRandom.h"
#include "SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMosaicPictureSize = 1024;
}

// Starts in the middle of a change: set A is filled but m_mosaicIndex names set B, which is empty,
// as the one on show. State 3 therefore flies the first photo in over the bare background with
// nothing flying out.
void SlideshowController::initializeMosaic()
{
    m_slideshowView->makeContextCurrent();
    m_slideshowView->setNavButtonsEnabled(true);
    m_slideshowView->setProjectionMode(0);
    float w = 0, h = 0;
    m_slideshowView->screenWidth(&w, &h);
    m_backgroundGradient = std::make_shared<GradientPanel>(
        QRectF(0, 0, w, h),
        GradientPanel::colorDictionary({{{0, 0, 0.15f, 1}, {0, 0, 0.15f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}}));
    cleanUpMosaic(m_mosaicA);
    cleanUpMosaic(m_mosaicB);
    initializeTextureForPhoto(m_slideIndex, m_mosaicA);
    m_mosaicIndex = 1;
    m_timeInterval = 0;
    // From here on m_slideIndex is one ahead of the photo last loaded, so that state 1 of
    // updateMosaic finds it already requested.
    m_slideIndex = wrapIndex(m_slideIndex + 1);
    prefetchPicture(m_slideIndex, kMosaicPictureSize);
    m_startTime = now();
    m_slideshowState = 3;
}

void SlideshowController::cleanUpMosaic(std::vector<std::shared_ptr<MosaicLoc>> &tiles)
{
    // The tiles share one texture, which goes with the last tile that holds it.
    tiles.clear();
}

// Cuts the photo into twelve sprites on one texture, each with its own part of the texture
// coordinates, and gives each tile a random scattered place and a fixed place in the grid. Nothing
// is drawn here; updateMosaic moves the sprites between the two places.
void SlideshowController::initializeTextureForPhoto(int photoIndex, std::vector<std::shared_ptr<MosaicLoc>> &tiles)
{
    m_slideshowView->makeContextCurrent();
    cleanUpMosaic(tiles);
    float w = 0, h = 0;
    m_slideshowView->screenWidth(&w, &h);
    const TextureBinding binding = QVTSprite::bindImage(takePicture(photoIndex, kMosaicPictureSize));
    if (binding.image.isNull())
        return; // nothing but the background shows for this photo
    const bool portrait = binding.height > binding.width;
    const int columns = portrait ? 3 : 4;
    const int rows = portrait ? 4 : 3;
    // The size comes from the screen, not from the photo's proportions, and portrait swaps the
    // screen's sides. On 1024 x 768 a landscape mosaic is 768 x 576 with tiles of 192 x 192, a
    // portrait one 537.6 x 716.8.
    const double mosaicWidth = portrait ? 0.7 * h : 0.75 * w;
    const double mosaicHeight = portrait ? 0.7 * w : 0.75 * h;
    const float tw = float(mosaicWidth / columns);
    const float th = float(mosaicHeight / rows);
    // At least 1, because these are divisors of the remainders below and a screen side under 1
    // would divide by zero.
    const int wholeW = std::max(1, int(std::trunc(w)));
    const int wholeH = std::max(1, int(std::trunc(h)));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double left = double(c) / columns;
            const double right = left + 1.0 / columns;
            // Texture rows count from the top, so row 0 starts at 0. In a landscape photo the
            // second tile of that row covers 0.25 to 0.5 across and 0 to 1/3 down.
            const double top = double(r) / rows;
            const double bottom = top + 1.0 / rows;
            auto sprite
                = std::make_shared<QVTSprite>(tw, th, binding.texture,
                                              std::array<QPointF, 4> {QPointF(left, bottom), QPointF(right, bottom),
                                                                      QPointF(right, top), QPointF(left, top)});
            // The sprite was built from a bare texture, so it is told the size of the whole photo
            // here.
            sprite->setImageWidth(binding.width, binding.height);
            auto tile = std::make_shared<MosaicLoc>(sprite);
            const float startX = float(EngineRandom::next() % wholeW) - w / 2;
            const float startY = float(EngineRandom::next() % wholeH) - h / 2;
            tile->setStartPosition(QPointF(startX, startY));
            // Centres the grid on the origin with y pointing up: four columns lie at -1.5, -0.5,
            // 0.5 and 1.5 tile widths, and row 0 of three lies one tile height above the middle.
            tile->setEndPosition(QPointF((c - (columns - 1) / 2.0) * tw, ((rows - 1) / 2.0 - r) * th));
            tile->setStartRotation(float(EngineRandom::next() % 360));
            tile->setEndRotation(0);
            tiles.push_back(tile);
        }
    }
}

// Runs through state 1 (load), 2 (hold) and 3 (change) and back to 1. m_mosaicIndex names the set
// on show in states 2 and 3; the other set holds the next photo, waiting to fly in.
void SlideshowController::updateMosaic()
{
    m_slideshowView->makeContextCurrent();
    SceneGraph &graph = SceneGraph::sharedManager();
    graph.clearRenderingQueue();
    graph.addPreRenderObject(m_backgroundGradient);
    const auto record = currentRecord();
    switch (m_slideshowState) {
    case 1:
        // The index still names the set that has just flown apart. That set is refilled, and the
        // index moves to the other one, which has just assembled.
        if (m_mosaicIndex == 0) {
            initializeTextureForPhoto(m_slideIndex, m_mosaicA);
            m_mosaicIndex = 1;
        } else {
            initializeTextureForPhoto(m_slideIndex, m_mosaicB);
            m_mosaicIndex = 0;
        }
        m_slideIndex = wrapIndex(m_slideIndex + 1);
        prefetchPicture(m_slideIndex, kMosaicPictureSize);
        m_slideshowState = 2;
        [[fallthrough]];
    case 2: {
        // The photo is still drawn whole on this tick; the change starts with the next one.
        if (m_timeInterval >= record->displayLength()) {
            m_timeInterval = 0;
            m_slideshowState = 3;
            ++m_imageDisplayCount;
        }
        // Puts the tiles at their exact end values again, which also sets them right if states 4
        // or 5 led here in the middle of a change.
        for (const auto &tile : m_mosaicIndex == 0 ? m_mosaicA : m_mosaicB) {
            const auto &sprite = tile->sprite();
            sprite->setPositionWithXYZ(float(tile->endPosition().x()), float(tile->endPosition().y()), 0);
            sprite->setLocalRotationWithXYZ(0, 0, tile->endRotation());
            sprite->setAlpha(1);
            graph.addRenderObject(sprite);
        }
        break;
    }
    case 3: {
        const float length = record->transitionLength();
        // The limit keeps a late tick from carrying tiles past their goal: 2.1 of a length of 2
        // would give 1.05. A length of 0 is not divided by and counts as finished.
        const float t = length > 0 ? std::clamp(float(m_timeInterval / length), 0.0f, 1.0f) : 1.0f;
        for (int set = 0; set < 2; ++set) {
            // The set on show runs from its end values to its start values and fades out, while
            // the other set does the reverse.
            const bool onShow = set == m_mosaicIndex;
            for (const auto &tile : set == 0 ? m_mosaicA : m_mosaicB) {
                const QPointF from = onShow ? tile->endPosition() : tile->startPosition();
                const QPointF to = onShow ? tile->startPosition() : tile->endPosition();
                const float turnFrom = onShow ? tile->endRotation() : tile->startRotation();
                const float turnTo = onShow ? tile->startRotation() : tile->endRotation();
                const QPointF at = from + t * (to - from);
                const auto &sprite = tile->sprite();
                sprite->setPositionWithXYZ(float(at.x()), float(at.y()), 0);
                // The turn is a plain blend of the two angles and does not look for the shorter
                // way round: from 270 to 0 it passes 135 at the halfway point.
                sprite->setLocalRotationWithXYZ(0, 0, turnFrom + t * (turnTo - turnFrom));
                sprite->setAlpha(onShow ? 1 - t : t);
                graph.addRenderObject(sprite);
            }
        }
        if (!(length > 0) || m_timeInterval >= length) {
            m_timeInterval = 0;
            m_slideshowState = 1;
        }
        break;
    }
    case 4:
    // The hold starts again at the next tick; on this one only the background is queued.
    case 5:
        m_slideshowState = 2;
        break;
    default:
        break;
    }
}
