/*
 * Takes a picture of another view once, at construction, and paints only that picture from then
 * on, over an optional fill colour.
 */
#include "KXViewRep.h"

#include "ImageView.h"
#include "NSViewRepresentation.h"

#include <QPainter>

KXViewRep::KXViewRep(platform::View *view)
    : KXViewRep(view, view ? view->bounds() : QRectF())
{ }

// A null view leaves a null image, while the frame is still the given rectangle.
KXViewRep::KXViewRep(platform::View *view, const QRectF &rect)
    : View(rect)
    , m_viewRep(view ? representationInRect(view, rect) : QImage())
{ }

void KXViewRep::setOpacity(float opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    setNeedsDisplay(true);
}

void KXViewRep::setBackgroundColor(const std::optional<QColor> &color)
{
    m_backgroundColor = color;
    setNeedsDisplay(true);
}

void KXViewRep::drawRect(const QRectF &dirtyRect)
{
    QPainter *painter = currentPainter();
    if (!painter)
        return;
    if (m_backgroundColor)
        painter->fillRect(dirtyRect, *m_backgroundColor);
    // Points, not pixels: a 200 x 100 image with a device pixel ratio of 2 is drawn 100 x 50.
    const QSizeF size = m_viewRep.deviceIndependentSize();
    platform::ImageView::drawImageUpright(*painter, m_viewRep, QRectF(QPointF(0, 0), size), false, m_opacity);
}
