/*
 * Widens a frame narrower than the handle's right minimum, keeping its origin; without a handle,
 * frames pass unchanged.
 */
#include "KXRightColumn.h"

#include "KXResizeStripes.h"

#include <algorithm>

KXRightColumn::KXRightColumn(const QRectF &frame)
    : platform::View(frame)
{ }

void KXRightColumn::setFrame(const QRectF &frame)
{
    QRectF r = frame;
    if (m_stripes)
        r.setWidth(std::max(r.width(), m_stripes->rightColumnViewMinimumWidth()));
    platform::View::setFrame(r);
}
