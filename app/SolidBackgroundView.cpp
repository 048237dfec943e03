#include "SolidBackgroundView.h"

#include <QPainter>

SolidBackgroundView::SolidBackgroundView(const QRectF &frame, const QColor &fill)
    : View(frame)
    , m_fill(fill)
{ }

void SolidBackgroundView::drawRect(const QRectF &)
{
    currentPainter()->fillRect(bounds(), m_fill);
}
