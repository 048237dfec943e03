#pragma once

#include <AttributedString.h>

#include <CachedDrawing.h>

#include <QString>

// The names under the tags, each set once into a picture and kept within a bound: setting a name with its
// shadow costs many times what copying the finished picture does, and the tag grid draws the same names at
// every redraw.
class TagLabelCache
{
public:
    // Draws the text, truncated at its tail to the rectangle's width, as platform::AttributedString::drawInRect
    // does, into the current context.
    void drawInRect(const QString &text, const platform::TextAttributes &attributes, const QRectF &rect);
    qsizetype count() const { return m_pictures.count(); }

private:
    platform::CachedDrawing m_pictures;
};
