#include "KXBackgroundView.h"

#include <BitmapContext.h>
#include <GraphicsContext.h>

namespace {

// An image of the given size filled with the tile as a pattern whose tiles start at its lower-left
// corner; nil when the size holds no whole pixel.
platform::Image tiled(const platform::Image &tile, const QSizeF &size)
{
    const platform::BitmapImageRep bitmap = startBitmapContextWithSize(size);
    if (!bitmap)
        return platform::Image();
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    context->setFillPattern(tile);
    context->fillRect(QRectF(QPointF(0, 0), size));
    return endBitmapContextAndCreateImage(bitmap);
}

} // namespace

KXBackgroundView::KXBackgroundView(const QRectF &frame)
    : platform::View(frame)
{ }

platform::View *KXBackgroundView::hitTest(const QPointF &point)
{
    return m_ignoreClicks ? nullptr : View::hitTest(point);
}

void KXBackgroundView::drawRect(const QRectF &dirtyRect)
{
    drawImages();
    if (m_backgroundColor.isValid()) {
        platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
        context->saveState();
        context->setFillColor(m_backgroundColor);
        context->fillRect(bounds());
        context->restoreState();
    }
    View::drawRect(dirtyRect);
}

// Without a middle image nothing is drawn, even when both caps are there; with a cap missing the middle
// covers the whole view.
void KXBackgroundView::drawImages() const
{
    if (!m_backgroundImage)
        return;
    const QSizeF size = bounds().size();
    if (!m_leftImage || !m_rightImage) {
        tiled(m_backgroundImage, size).drawAtPoint(QPointF(0, 0));
        return;
    }
    const double leftWidth = m_leftImage.size().width();
    const platform::Image middle
        = tiled(m_backgroundImage, QSizeF(size.width() - leftWidth - m_rightImage.size().width(), size.height()));
    m_leftImage.drawAtPoint(QPointF(0, 0));
    middle.drawAtPoint(QPointF(leftWidth, 0));
    m_rightImage.drawAtPoint(QPointF(leftWidth + middle.size().width(), 0));
}
