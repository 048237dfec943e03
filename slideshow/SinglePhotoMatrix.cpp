#include "SinglePhotoMatrix.h"

#include <GraphicsContext.h>

#include <algorithm>

SinglePhotoMatrix::SinglePhotoMatrix(const QRectF &frame)
    : platform::View(frame)
{
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
}

void SinglePhotoMatrix::setPhoto(const PhotoPtr &photo, const QImage &image)
{
    m_photo = photo;
    m_image = image;
    setNeedsDisplay(true);
}

void SinglePhotoMatrix::setRotationAngle(float degrees)
{
    m_rotationAngle = std::clamp(degrees, 0.0f, 360.0f);
    setNeedsDisplay(true);
}

QRectF SinglePhotoMatrix::imageRect() const
{
    const QRectF area = bounds();
    if (m_image.isNull() || area.isEmpty())
        return QRectF();
    QSizeF size = m_image.size();
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void SinglePhotoMatrix::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::currentContext();
    if (!gc)
        return;
    gc->setFillColor(m_backgroundColor);
    gc->fillRect(dirtyRect);
    const QRectF rect = imageRect();
    if (rect.isEmpty()) {
        // Nothing of the photo could be read at all: the "not found" state alone, in the middle.
        if (m_photo && m_photo->shouldDrawImageNotFoundOverlay())
            m_photo->drawOverlayForPhotoRect(
                QRectF(bounds().center() - QPointF(kEmptySide / 2, kEmptySide / 2), QSizeF(kEmptySide, kEmptySide)));
        return;
    }
    gc->saveState();
    const QPointF middle = bounds().center();
    gc->translate(middle.x(), middle.y());
    gc->rotate(m_rotationAngle);
    gc->scale(m_imageScale, m_imageScale);
    gc->translate(-middle.x(), -middle.y());
    gc->drawImage(m_image, true, rect, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
    if (m_photo)
        m_photo->drawOverlayForPhotoRect(rect);
    gc->restoreState();
}
