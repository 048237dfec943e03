/*
 * Paints one fixed shadow image stretched over the view's bounds, with factories that generate the
 * image from the strip's thickness.
 */
#include "KXViewShadowView.h"

#include "ImageView.h"
#include "NSImageShadow.h"

KXViewShadowView::KXViewShadowView(const QSizeF &size, const QImage &shadowImage)
    : View(QRectF(QPointF(0, 0), size))
    , m_shadowImage(shadowImage)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Only the height shapes the image; the width is covered by stretching when it is drawn.
KXViewShadowView *KXViewShadowView::horizontalShadow(const QSizeF &size, float offset, bool flip)
{
    return new KXViewShadowView(size, horizontalShadowImageWithHeight(float(size.height()), offset, flip));
}

KXViewShadowView *KXViewShadowView::verticalShadow(const QSizeF &size, float offset, bool flip)
{
    return new KXViewShadowView(size, verticalShadowImageWithWidth(float(size.width()), offset, flip));
}

// The image is not generated again, so the existing one is stretched to the new size.
void KXViewShadowView::updateWidth(float width)
{
    setFrameSize(QSizeF(width, frame().height()));
}

void KXViewShadowView::updateHeight(float height)
{
    setFrameSize(QSizeF(frame().width(), height));
}

void KXViewShadowView::drawRect(const QRectF &)
{
    if (QPainter *painter = currentPainter())
        platform::ImageView::drawImageUpright(*painter, m_shadowImage, bounds(), isFlipped());
}
