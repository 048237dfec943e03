/*
 * Chooses between plain and translucent drawing by a flag that is set only while this class's own
 * display() runs.
 */
#include "MGImageView.h"

MGImageView::MGImageView(const QRectF &frame)
    : ImageView(frame)
{ }

void MGImageView::display()
{
    m_drawingDirectly = true;
    View::display();
    m_drawingDirectly = false;
}

void MGImageView::drawRect(const QRectF &dirtyRect)
{
    if (!m_drawingDirectly) {
        ImageView::drawRect(dirtyRect);
        return;
    }
    if (QPainter *painter = currentPainter())
        drawImageUpright(*painter, image(), bounds(), isFlipped(), m_alpha);
}
