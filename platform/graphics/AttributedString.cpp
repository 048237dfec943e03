/*
 * Measures a styled string with its font and hands the drawing to the current graphics context;
 * with no current context, drawing does nothing.
 */
#include "AttributedString.h"

#include "GraphicsContext.h"

namespace platform {

AttributedString::AttributedString(const QString &text, const TextAttributes &attributes)
    : m_text(text)
    , m_attributes(attributes)
{ }

QSizeF AttributedString::size() const
{
    // An empty text measures 0 x 0, not one line of the font high, so layout code gets no height
    // from it.
    if (m_text.isEmpty())
        return QSizeF(0, 0);
    return m_attributes.font.sizeOfString(m_text);
}

void AttributedString::drawAtPoint(const QPointF &point) const
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context || m_text.isEmpty())
        return;
    const QSizeF s = size();
    // Wide enough that alignment inside the rectangle never moves the text.
    TextAttributes left = m_attributes;
    left.alignment = Qt::AlignLeft;
    context->drawText(m_text, left, QRectF(point, QSizeF(s.width() + 1.0, s.height())));
}

void AttributedString::drawInRect(const QRectF &rect) const
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->drawText(m_text, m_attributes, rect);
}

} // namespace platform
