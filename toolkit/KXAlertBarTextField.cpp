#include "KXAlertBarTextField.h"

#include <AttributedStringTruncate.h>

#include <algorithm>
#include <cmath>

KXAlertBarTextField::KXAlertBarTextField(const QRectF &frame)
    : View(frame)
{ }

void KXAlertBarTextField::setAttributedStringValue(const platform::AttributedString &value)
{
    m_value = value;
    setNeedsDisplay(true);
}

void KXAlertBarTextField::sizeToFit()
{
    // A little room for the text shadow that falls right of and below the glyphs.
    const QSizeF size = m_value.size();
    qreal width = std::ceil(size.width()) + 4.0;
    if (m_maximumWidth > 0)
        width = std::min(width, m_maximumWidth);
    setFrameSize(QSizeF(width, std::ceil(size.height()) + 2.0));
}

void KXAlertBarTextField::drawRect(const QRectF &)
{
    // The room the shadow takes right of the glyphs stays free of them.
    const platform::AttributedString shown = truncateWithEllipsisToWidth(m_value, float(bounds().width() - 4.0));
    shown.drawInRect(QRectF(2.0, 0.0, bounds().width() - 2.0, bounds().height()));
}
