/*
 * Paints a one-line text cell in two layers: the frame pass lays down background and bezel, the
 * interior pass puts the text or the grey placeholder on top. The setters store a value and then
 * call updateControlView(). Frames with a rounded bezel are painted wholly here, while the others
 * get their background here and leave the rest to ActionCell.
 */
#include "TextFieldCell.h"

#include "GraphicsContext.h"
#include "View.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

TextFieldCell::TextFieldCell(const QString &text)
    : ActionCell(text)
{
    setEditable(true);
    setBezeled(true);
}

void TextFieldCell::setPlaceholderString(const QString &text)
{
    m_placeholder = text;
    updateControlView();
}

void TextFieldCell::setTextColor(const QColor &colour)
{
    m_textColor = colour;
    updateControlView();
}

void TextFieldCell::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
    updateControlView();
}

void TextFieldCell::setDrawsBackground(bool on)
{
    m_drawsBackground = on;
    updateControlView();
}

void TextFieldCell::setBezelStyle(BezelStyle style)
{
    m_bezelStyle = style;
    updateControlView();
}

void TextFieldCell::setShowsEditor(bool on)
{
    m_showsEditor = on;
    updateControlView();
}

void TextFieldCell::drawWithFrame(const QRectF &frame, View *controlView)
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (context && m_bezelStyle == RoundedBezelStyle && isBezeled()) {
        const qreal radius = frame.height() / 2;
        QPainterPath path;
        // The pen is 1 wide and centred on the path, so the half-unit inset keeps the whole stroke
        // inside the frame.
        path.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        QPainter &painter = context->painter();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_drawsBackground)
            painter.fillPath(path, m_backgroundColor);
        painter.strokePath(path, QPen(QColor(120, 120, 120), 1.0));
        painter.restore();
        // This branch returns before ActionCell::drawWithFrame, so it has to ask for the text
        // itself.
        drawInteriorWithFrame(frame, controlView);
        return;
    }
    if (context && m_drawsBackground) {
        context->saveState();
        context->setFillColor(m_backgroundColor);
        context->fillRect(frame);
        context->restoreState();
    }
    ActionCell::drawWithFrame(frame, controlView);
}

void TextFieldCell::drawInteriorWithFrame(const QRectF &frame, View *)
{
    // The placeholder is held back too, not only the text.
    if (m_showsEditor)
        return;
    const QString text = displayString();
    const bool placeholder = text.isEmpty();
    QColor colour = placeholder ? QColor(128, 128, 128) : m_textColor;
    // Scales the alpha the colour already has: 0.5 becomes 0.225.
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.45);
    drawCellText(placeholder ? m_placeholder : text, font(), colour, alignment(), titleRectForBounds(frame));
}

} // namespace platform
