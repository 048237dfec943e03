/*
 * Lays out, slides and draws a row of square thumbnail cells centred on the current photo. A new
 * list or index rebuilds the records around the middle cell, while steps and clicks give the
 * records start and target positions for the slide animator and then post the photo that became
 * current. Drawing reads the same records, fetches thumbnails as it needs them and tries again
 * later for missing ones. Layouts and drawing both hang on m_currentIndex, so it must be right
 * before either runs.
 */
#include "FullScreenImageMatrix.h"

#include "FullScreenNotifications.h"

#include <GraphicsContext.h>
#include <NotificationCenter.h>
#include <platform/ui/Event.h>

#include <QPainterPath>

#include <algorithm>
#include <cmath>

FullScreenImageMatrix::FullScreenImageMatrix(const QRectF &frame)
    : platform::View(frame)
    , m_gridSize(float(frame.height()))
    , m_rotAnimator(kRotationDuration, platform::Animation::EaseInOut)
{
    m_animator.setImageMatrix(this);
    m_rotAnimator.setAnimationController(this);
}

FullScreenImageMatrix::~FullScreenImageMatrix()
{
    // The pending retry's callback captures this, so it must not outlive the view.
    if (m_thumbnailRetry)
        platform::Clock::current().cancel(m_thumbnailRetry);
}

int FullScreenImageMatrix::cellsAcross() const
{
    return m_gridSize > 0 ? int(frame().width() / m_gridSize) : 0;
}

int FullScreenImageMatrix::reach() const
{
    // Half the row in cells plus one, which covers partly visible cells at the edges: a width of
    // 700 with cells of 100 gives int(3.5 + 1) = 4.
    return m_gridSize > 0 ? int(frame().width() / m_gridSize * 0.5 + 1.0) : 0;
}

float FullScreenImageMatrix::middleX() const
{
    return float((frame().width() - m_gridSize) / 2);
}

FullScreenThumbnailRecordPtr FullScreenImageMatrix::recordAt(int index) const
{
    const auto it = m_thumbnailInfo.find(index);
    return it == m_thumbnailInfo.end() ? nullptr : it->second;
}

FullScreenThumbnailRecordPtr FullScreenImageMatrix::makeRecord(int index, float x)
{
    auto record = std::make_shared<FullScreenThumbnailRecord>();
    // QList::value gives a null photo for an index outside the list, and the rotation then falls
    // back to 0.
    record->photo = m_photoArray.value(index);
    record->gridRect = QRectF(x, 0, m_gridSize, m_gridSize);
    record->startPos = x;
    record->targetPos = 0;
    record->rotation = record->photo ? record->photo->directionInDegrees() : 0;
    record->exclude = false;
    // Replaces an earlier record of the index together with its loaded thumbnail, which drawing
    // then fetches again.
    m_thumbnailInfo[index] = record;
    return record;
}

PhotoPtr FullScreenImageMatrix::currentPhoto() const
{
    const FullScreenThumbnailRecordPtr record = recordAt(m_currentIndex);
    return record ? record->photo : nullptr;
}

// --- Layout ------------------------------------------------------------------------------------------------------

void FullScreenImageMatrix::setPhotoArray(const QList<PhotoPtr> &photos)
{
    m_photoArray = photos;
    m_thumbnailInfo.clear();
    const int n = int(m_photoArray.size());
    // A shorter list keeps the current index inside it.
    m_currentIndex = std::clamp(m_currentIndex, 0, std::max(0, n - 1));
    // With 7 cells across, index 10 of 100 photos gets records 6 to 14: 10 - 3.5 truncates to 6,
    // and 10 + 3.5 + 1 to 14. An empty list leaves no records, so currentPhoto() is null.
    if (n > 0) {
        const int k = m_currentIndex;
        const double half = cellsAcross() / 2.0;
        const double f = k - half;
        const int first = f <= 0 ? 0 : (f >= n - 1 ? n - 1 : int(f));
        const double l = k + half;
        const int last = l <= -1 ? 0 : (l + 1 >= n - 1 ? n - 1 : int(l + 1));
        // Laid out around the current index (the cells of a new list around index 0 when it is 0).
        for (int i = first; i <= last; ++i)
            makeRecord(i, float((i - k) * m_gridSize + middleX()));
    }
    setNeedsDisplay(true);
}

void FullScreenImageMatrix::setCurrentPhotoIndex(int index)
{
    if (index < 0 || index >= m_photoArray.size())
        return;
    m_currentIndex = index;
    computeImageLocationsUsingAbsoluteIndex(index);
}

void FullScreenImageMatrix::computeImageLocationsUsingAbsoluteIndex(int index)
{
    const int n = int(m_photoArray.size());
    if (n == 0)
        return;
    // Clamps where setCurrentPhotoIndex refuses, and leaves m_currentIndex alone.
    const int j = index < 1 ? 0 : std::min(index, n - 1);
    const float c = middleX();
    // A reach of 4 fills j - 3 to j + 4 as far as the list goes, the same span drawnRange() gives
    // when j is current.
    for (int s = 0; s < reach(); ++s) {
        if (j - s >= 0)
            makeRecord(j - s, c - s * m_gridSize);
        if (j + s + 1 > 0 && j + s + 1 < n)
            makeRecord(j + s + 1, c + (s + 1) * m_gridSize);
    }
    setNeedsDisplay(true);
}

void FullScreenImageMatrix::computeImageLocationsUsingIndexOffset(int offset)
{
    const int n = int(m_photoArray.size());
    const int k = m_currentIndex;
    int d = offset;
    // Cuts the move at the ends of the list: +3 from index 8 of 10 photos becomes +1. A step past
    // the last photo becomes 0, and the caller still announces the photo.
    if (d < 0 && k + d < 0)
        d = -k;
    if (d > 0 && k + d >= n)
        d = n - 1 - k;
    // The extra |d| cells are those that slide into view: with a reach of 4 and d = 2, s runs to
    // 6, and k + 6 is the new index plus 4.
    int steps = std::min(reach() + std::abs(d) + 1, n);
    if (steps < 0)
        steps = 0;
    const float c = middleX();
    std::vector<FullScreenThumbnailRecordPtr> slide;
    const auto visit = [&](int index, float x) {
        const float target = x - d * m_gridSize;
        FullScreenThumbnailRecordPtr record = recordAt(index);
        // A record that exists is reused and keeps its loaded thumbnail; only its positions
        // change.
        if (!record)
            record = makeRecord(index, x);
        record->gridRect.moveLeft(x);
        record->startPos = x;
        record->targetPos = target;
        slide.push_back(record);
    };
    for (int s = 0; s < steps; ++s) {
        if (k - s >= 0)
            visit(k - s, c - s * m_gridSize);
        if (k + s > 0 && k + s < n)
            visit(k + s, c + s * m_gridSize);
    }
    // Set before the slide starts, so drawing during it already outlines the new photo and covers
    // its range.
    m_currentIndex = std::max(0, k + d);
    if (m_onScreen) {
        m_animator.setAnimatedObjectList(std::move(slide));
        m_animator.startAnimation();
        m_animator.setAnimatedObjectList({});
    } else {
        for (const FullScreenThumbnailRecordPtr &record : slide)
            record->gridRect.moveLeft(record->targetPos);
    }
}

// --- Moves -------------------------------------------------------------------------------------------------------

void FullScreenImageMatrix::announceCurrentPhoto()
{
    QVariantMap info;
    // Without a photo in the current record the notice goes out with no NewPhotoKey.
    if (const PhotoPtr photo = currentPhoto())
        info.insert(FullScreenNotifications::NewPhotoKey, QVariant::fromValue(photo));
    platform::NotificationCenter::defaultCenter().postNotificationName(FullScreenNotifications::ImageSelected, this,
                                                                       info);
    setNeedsDisplay(true);
}

void FullScreenImageMatrix::selectNextImage()
{
    if (m_photoArray.isEmpty())
        return;
    computeImageLocationsUsingIndexOffset(1);
    announceCurrentPhoto();
}

void FullScreenImageMatrix::selectPreviousImage()
{
    if (m_photoArray.isEmpty())
        return;
    computeImageLocationsUsingIndexOffset(-1);
    announceCurrentPhoto();
}

void FullScreenImageMatrix::mouseDown(const platform::Event &)
{
    // The click acts when released.
}

void FullScreenImageMatrix::mouseUp(const platform::Event &event)
{
    mouseUpAt(convertPointFromView(event.locationInWindow(), nullptr));
}

void FullScreenImageMatrix::mouseUpAt(const QPointF &point)
{
    if (m_photoArray.isEmpty() || m_gridSize <= 0)
        return;
    // The distance from the middle in whole cells: at a width of 700 with cells of 100, x = 560
    // gives 2.1 and so 2, and a point inside the middle cell gives 0. A click beyond the list's
    // end is cut to the last photo by the layout.
    const int d = int(std::round((point.x() - frame().width() / 2) / m_gridSize));
    if (d == 0)
        return;
    computeImageLocationsUsingIndexOffset(d);
    announceCurrentPhoto();
}

// --- Rotation ----------------------------------------------------------------------------------------------------

void FullScreenImageMatrix::setRotationFromAngle(float from, float to, double duration)
{
    m_rotStartAngle = from;
    m_rotEndAngle = to;
    if (const FullScreenThumbnailRecordPtr record = recordAt(m_currentIndex))
        record->rotation = from;
    m_rotAnimator.setDuration(duration);
    m_rotAnimator.startAnimation();
    setNeedsDisplay(true);
}

void FullScreenImageMatrix::updateAnimation(float progress)
{
    // Halfway from 0 to 90 gives 45; at progress 1 the end angle is taken as it is, so no rounding
    // remains.
    if (const FullScreenThumbnailRecordPtr record = recordAt(m_currentIndex))
        record->rotation
            = progress < 1 ? m_rotStartAngle + progress * (m_rotEndAngle - m_rotStartAngle) : m_rotEndAngle;
    display();
}

// --- Drawing -----------------------------------------------------------------------------------------------------

QRectF FullScreenImageMatrix::centerRectInRect(const QRectF &cell, const QSizeF &thumbnail)
{
    const double w = cell.width(), h = cell.height();
    const double tw = thumbnail.width(), th = thumbnail.height();
    if (!(tw > 0) || !(th > 0))
        return QRectF();
    double fw, fh;
    // The longer side fills the cell, and the other fits because cells are square: a 200 x 100
    // thumbnail in a cell of 100 becomes 100 x 50, then 96 x 46 at (2, 27) after the inset.
    if (tw > th) {
        fw = w;
        fh = th * w / tw;
    } else {
        fh = h;
        fw = tw * h / th;
    }
    const double s = kIntercellSpacing;
    return QRectF(cell.x() + (w - fw) / 2 + s, cell.y() + (h - fh) / 2 + s, fw - 2 * s, fh - 2 * s);
}

float FullScreenImageMatrix::drawingAngle(float rotatedDegrees)
{
    // The strip runs bottom-up and the photo view top-down: exchanging the quarter turns turns both alike.
    if (rotatedDegrees == 90)
        return 270;
    if (rotatedDegrees == 270)
        return 90;
    return rotatedDegrees;
}

std::pair<int, int> FullScreenImageMatrix::drawnRange() const
{
    // The indexes the layouts place: one past the current index's reach on the right, one short of it on
    // the left, so no record left from an earlier layout is drawn in another index's cell.
    const int n = int(m_photoArray.size());
    // A reach of 4 at index 10 of 100 gives 7 to 14. An empty list gives a last index of -1, so
    // the drawing loop does not run.
    const int h = reach();
    return {std::max(0, m_currentIndex - h + 1), std::min(n - 1, m_currentIndex + h)};
}

void FullScreenImageMatrix::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::currentContext();
    if (!gc)
        return;
    QPainterPath background;
    background.addRoundedRect(dirtyRect.toAlignedRect(), 6, 6);
    gc->setFillColor(m_backgroundColor);
    gc->fillPath(background);
    if (m_thumbnailInfo.empty())
        return;
    const auto [first, last] = drawnRange();
    bool waiting = false;
    for (int i = first; i <= last; ++i) {
        const FullScreenThumbnailRecordPtr record = recordAt(i);
        if (!record || !record->photo)
            continue;
        if (record->thumbnail.isNull())
            record->thumbnail = record->photo->thumb().toQImage();
        if (record->thumbnail.isNull()) {
            waiting = true;
            continue;
        }
        const QRectF cell = record->gridRect;
        const QRectF fitted = centerRectInRect(cell, record->thumbnail.size());
        gc->saveState();
        // Turns the picture about the cell's centre; without the two moves it would turn about the
        // origin and leave its cell. The outline is drawn under the same transform and turns along
        // with it.
        gc->translate(cell.center().x(), cell.center().y());
        gc->rotate(drawingAngle(record->photo->rotatedDegrees()));
        gc->translate(-cell.center().x(), -cell.center().y());
        gc->drawImage(record->thumbnail, false, fitted, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
        QPainterPath outline;
        if (i == m_currentIndex) {
            const double x = fitted.x(), y = fitted.y(), w = fitted.width(), h = fitted.height();
            outline.moveTo(x - 1, y - 1);
            outline.lineTo(x + w + 2, y - 1);
            outline.lineTo(x + w + 2, y + h + 2);
            outline.lineTo(x - 1, y + h + 2);
            outline.closeSubpath();
            gc->setStrokeColor(m_selectedColor);
            gc->strokePath(outline, 2.0);
        } else {
            outline.addRect(fitted);
            gc->setStrokeColor(m_outlineColor);
            gc->strokePath(outline, 0.5);
        }
        gc->restoreState();
    }
    // One timer serves all the missing thumbnails, however often the strip is drawn meanwhile.
    if (waiting && !m_thumbnailRetry)
        m_thumbnailRetry = platform::Clock::current().schedule(kThumbnailRetrySeconds, [this] {
            // Cleared first, so the drawing it asks for can schedule another retry if a thumbnail
            // is still missing.
            m_thumbnailRetry = 0;
            setNeedsDisplay(true);
        });
}
