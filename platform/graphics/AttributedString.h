#pragma once

#include "Font.h"
#include "Shadow.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace platform {

// The attributes of a styled text: font, foreground colour, shadow and paragraph alignment.
struct TextAttributes
{
    Font font;
    QColor foregroundColor = Qt::black;
    std::optional<Shadow> shadow;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A styled text of one attribute run, drawn on one line. Text from outside is always plain text.
class AttributedString
{
public:
    AttributedString() = default;
    AttributedString(const QString &text, const TextAttributes &attributes);

    const QString &string() const { return m_text; }
    const TextAttributes &attributes() const { return m_attributes; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The drawn size in points (width of the line, height of one line of the font).
    QSizeF size() const;

    // Draws into the current graphics context. At a point: the point is the text's bottom-left corner
    // in an unflipped context and its top-left corner in a flipped one. In a rectangle: the line starts
    // at the rectangle's top edge and is aligned horizontally by the paragraph alignment. Text is
    // always drawn upright.
    void drawAtPoint(const QPointF &point) const;
    void drawInRect(const QRectF &rect) const;

    bool operator==(const AttributedString &other) const
    {
        return m_text == other.m_text && m_attributes.font.family() == other.m_attributes.font.family()
            && m_attributes.font.pointSize() == other.m_attributes.font.pointSize()
            && m_attributes.foregroundColor == other.m_attributes.foregroundColor;
    }

private:
    QString m_text;
    TextAttributes m_attributes;
};

} // namespace platform
