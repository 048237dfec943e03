#include "KXAlertBarTextField.h"

#include <AttributedStringTruncate.h>

#include <algorithm>
#include <cmath>

KXAlertBarTextField::KXAlertBarTextField(const QRectF &frame)
    : View(frame)
{
    // A text too long for the bar shows whole under the pointer.
    addToolTipRect(QRectF(-1e6, -1e6, 2e6, 2e6), [this] { return isShortened() ? m_value.string() : QString(); });
}

bool KXAlertBarTextField::isShortened() const
{
    return shownValue().string() != m_value.string();
}

platform::AttributedString KXAlertBarTextField::shownValue() const
{
    // The room the shadow takes right of the glyphs stays free of them. The middle gives way, so that what the
    // text ends with (how many more, what is kept) still shows.
    return truncateInTheMiddleToWidth(m_value, float(bounds().width() - 4.0));
}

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
    const platform::AttributedString shown = shownValue();
    shown.drawInRect(QRectF(2.0, 0.0, bounds().width() - 2.0, bounds().height()));
}
