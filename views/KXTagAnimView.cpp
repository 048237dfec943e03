/*
 * Paints one picture whose single alpha value sets its opacity and, with scaling on, its size too.
 */
#include "KXTagAnimView.h"

#include <GraphicsContext.h>

QRectF KXTagAnimView::imageRect(const QRectF &rect) const
{
    if (!m_scaleRect)
        return rect;
    const QSizeF size = rect.size() * m_alpha;
    // Half the leftover space goes before the picture: a width of 100 at alpha 0.5 gives 50,
    // starting 25 in.
    return QRectF(rect.topLeft() + QPointF(rect.width() - size.width(), rect.height() - size.height()) / 2, size);
}

void KXTagAnimView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context || m_image.isNull())
        return;
    context->drawImage(m_image, isFlipped(), imageRect(QRectF(QPointF(), frame().size())), QRectF(),
                       platform::CompositingOperation::SourceOver, m_alpha);
}
