/*
 * Measures and draws wrapped label text. Both paths take their width from titleRectForBounds and
 * break lines in layOut, so the measured height fits the lines drawn. Nothing is cached: each call
 * builds its own layout.
 */
#include "WrappingTextFieldCell.h"

#include <GraphicsContext.h>

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

platform::TextField *WrappingTextFieldCell::labelWithString(const QString &text, const QRectF &frame)
{
    // The field owns its cell, but the field itself is returned without a parent, so the caller
    // must see to its ownership.
    auto *label = new platform::TextField(frame, std::make_unique<WrappingTextFieldCell>());
    label->setStringValue(text);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    return label;
}

double WrappingTextFieldCell::layOut(QTextLayout &layout, double width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    switch (alignment()) {
    case platform::TextAlignment::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    case platform::TextAlignment::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    default:
        option.setAlignment(Qt::AlignLeft);
        break;
    }
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The minimum of 1 keeps the line width positive when the bounds are narrower than the
        // title's margins.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, height));
        // Each line starts where the last one ended: three lines of height 14 lie at 0, 14 and 28
        // and give 42.
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QSizeF WrappingTextFieldCell::cellSizeForBounds(const QRectF &bounds) const
{
    const QRectF title = titleRectForBounds(bounds);
    QTextLayout layout(displayString(), font().qfont());
    const double height = layOut(layout, title.width());
    // Rounded up so that the last line is not cut: 42.3 becomes 43.
    return QSizeF(bounds.width(), std::ceil(height));
}

void WrappingTextFieldCell::drawInteriorWithFrame(const QRectF &frame, platform::View *)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    const QString text = displayString();
    if (!context || text.isEmpty())
        return;
    const QRectF title = titleRectForBounds(frame);
    QPainter &painter = context->painter();
    QTextLayout layout(text, font().qfont(painter.device()));
    layOut(layout, title.width());
    QColor colour = textColor();
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.45);
    painter.save();
    painter.setPen(colour);
    // Text stands upright whichever way the view's y runs: from the top edge downward.
    if (context->isFlipped()) {
        painter.translate(title.topLeft());
    } else {
        // With y running upward, bottom() is the visual top edge. For a title from y 10 to 50, the
        // flip puts layout y 14 at 36.
        painter.translate(title.left(), title.bottom());
        painter.scale(1, -1);
    }
    // Set after the translation, hence in the text's own coordinates; lines below the title's
    // height are cut off.
    painter.setClipRect(QRectF(0, 0, title.width(), title.height()));
    layout.draw(&painter, QPointF(0, 0));
    painter.restore();
}
