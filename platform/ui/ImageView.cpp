/*
 * Draws one image inside a view's bounds. The setters store their value and ask for a redisplay;
 * when drawRect() runs, imageRect() works out the placement from the current bounds and
 * drawImageUpright() paints it, turning the rows over when y grows upward.
 */
#include "ImageView.h"

#include <QPainter>

namespace platform {

ImageView::ImageView(const QRectF &frame)
    : View(frame)
{ }

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    setNeedsDisplay(true);
}

void ImageView::setImageScaling(ImageScaling scaling)
{
    m_scaling = scaling;
    setNeedsDisplay(true);
}

// Works in device-independent units: 200 pixels at a pixel ratio of 2 count as 100. A 200 by 100
// image in 100 by 100 bounds scales to 100 by 50, centred with 25 left above and below.
QRectF ImageView::imageRect() const
{
    const QRectF b = bounds();
    if (m_image.isNull())
        return QRectF();
    QSizeF size = m_image.deviceIndependentSize();
    switch (m_scaling) {
    case ScaleAxesIndependently:
        return b;
    case ScaleNone:
        break;
    case ScaleProportionallyDown:
        if (size.width() <= b.width() && size.height() <= b.height())
            break;
        size.scale(b.size(), Qt::KeepAspectRatio);
        break;
    case ScaleProportionallyUpOrDown:
        size.scale(b.size(), Qt::KeepAspectRatio);
        break;
    }
    return QRectF(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2, size.width(), size.height());
}

void ImageView::drawImageUpright(QPainter &painter, const QImage &image, const QRectF &destination, bool flipped,
                                 double opacity)
{
    if (image.isNull() || destination.isEmpty())
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // For destination (10, 20, 100, 50) in an unflipped view, the origin moves to (10, 70) and the
    // negative scale runs the rows from y 70 down to 20.
    if (flipped) {
        painter.drawImage(destination, image);
    } else {
        // The painter's y runs up: turn it back for the image's rows, top row at the top edge.
        painter.translate(destination.x(), destination.y() + destination.height());
        painter.scale(1, -1);
        painter.drawImage(QRectF(QPointF(0, 0), destination.size()), image);
    }
    painter.restore();
}

void ImageView::drawRect(const QRectF &)
{
    if (QPainter *painter = currentPainter())
        drawImageUpright(*painter, m_image, imageRect(), isFlipped());
}

} // namespace platform
