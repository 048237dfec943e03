/*
 * Gives the field an etched cell from the start, which the unchecked cast in etchedCell() relies
 * on, and redraws when the shadow colour changes.
 */
#include "EtchedText.h"

EtchedText::EtchedText(const QRectF &frame, const QString &text)
    : TextField(frame, std::make_unique<EtchedTextCell>(text))
{
    setShadowColor(Qt::white);
}

void EtchedText::setShadowColor(const QColor &color)
{
    etchedCell()->setShadowColor(color);
    setNeedsDisplay(true);
}
