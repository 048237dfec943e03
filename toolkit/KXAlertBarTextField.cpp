#include "KXAlertBarTextField.h"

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
    setFrameSize(QSizeF(std::ceil(size.width()) + 4.0, std::ceil(size.height()) + 2.0));
}

void KXAlertBarTextField::drawRect(const QRectF &)
{
    m_value.drawInRect(QRectF(2.0, 0.0, bounds().width() - 2.0, bounds().height()));
}
