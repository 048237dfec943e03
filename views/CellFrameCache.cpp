#include "CellFrameCache.h"

#include <GraphicsContext.h>
#include <Utilities.h>

#include <cmath>

namespace {

int sixtyFourths(double v)
{
    return int(std::lround(v * 64));
}

bool whole(double v)
{
    return v == std::floor(v);
}

} // namespace

CellFrameCache::CellFrameCache(qsizetype costLimitBytes)
    : m_frames(costLimitBytes)
{ }

bool CellFrameCache::fits(const QRectF &cell, const QRectF &pictureRect)
{
    // A picture that covers part of a pixel would draw into the pixels of the outline, which goes over it:
    // such a cell is drawn piece by piece. The outline lies two points outside the picture.
    auto onPixels = [](const QRectF &r) {
        return whole(r.x()) && whole(r.y()) && whole(r.width()) && whole(r.height()) && !r.isEmpty();
    };
    return onPixels(cell) && onPixels(pictureRect) && cell.contains(pictureRect.adjusted(-2, -2, 2, 2));
}

QImage CellFrameCache::frame(const QSize &cellSize, const QRectF &pictureRect, const QColor &background)
{
    const Key key {cellSize.width(),
                   cellSize.height(),
                   sixtyFourths(pictureRect.x()),
                   sixtyFourths(pictureRect.y()),
                   sixtyFourths(pictureRect.width()),
                   sixtyFourths(pictureRect.height()),
                   background.rgba()};
    if (const QImage *kept = m_frames.object(key))
        return *kept;
    // Drawn as the grid draws a cell: the background, then the outline, in a flipped space.
    QImage image(cellSize, QImage::Format_RGB32);
    {
        platform::GraphicsContext context(&image, true);
        platform::GraphicsContext *previous = platform::GraphicsContext::currentContext();
        platform::GraphicsContext::setCurrentContext(&context);
        context.setFillColor(background);
        context.fillRect(QRectF(QPointF(0, 0), QSizeF(cellSize)));
        Utilities::drawPhotoOutlineForRect(pictureRect, false);
        platform::GraphicsContext::setCurrentContext(previous);
    }
    // A copy without the painter's engine, which the drawing left attached to the picture.
    const QImage frame = image.copy();
    m_frames.insert(key, new QImage(frame), std::max<qsizetype>(1, frame.sizeInBytes()));
    return frame;
}

void CellFrameCache::draw(platform::GraphicsContext &context, const QRectF &cell, const QRectF &pictureRect,
                          const QColor &background, bool pictureFollows)
{
    const QRectF inner = pictureRect.translated(-cell.topLeft());
    const QImage picture = frame(cell.size().toSize(), inner, background);
    if (!pictureFollows) {
        context.drawImage(picture, true, cell, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
        return;
    }
    // Above, below, left and right of the picture's place: its pixels are written once.
    const double w = cell.width(), h = cell.height();
    const QRectF pieces[] = {QRectF(0, 0, w, inner.top()), QRectF(0, inner.bottom(), w, h - inner.bottom()),
                             QRectF(0, inner.top(), inner.left(), inner.height()),
                             QRectF(inner.right(), inner.top(), w - inner.right(), inner.height())};
    for (const QRectF &piece : pieces)
        if (!piece.isEmpty())
            context.drawImage(picture, true, piece.translated(cell.topLeft()), piece,
                              platform::CompositingOperation::SourceOver, 1.0);
}
