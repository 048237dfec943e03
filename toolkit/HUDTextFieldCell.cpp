#include "HUDTextFieldCell.h"

#include "HUDPieces.h"

#include <View.h>

void HUDTextFieldCell::drawWithFrame(const QRectF &frame, platform::View *controlView)
{
    hud::drawTextFieldPieces(frame, controlView, isHighlighted());
    drawInteriorWithFrame(frame, controlView);
}

void HUDTextFieldCell::drawInteriorWithFrame(const QRectF &frame, platform::View *)
{
    hud::drawValueOrPlaceholder(stringValue(), placeholderString(), titleRectForBounds(frame));
}

QRectF HUDTextFieldCell::titleRectForBounds(const QRectF &bounds) const
{
    return hud::moved(TextFieldCell::titleRectForBounds(bounds), 5, -2, controlView());
}
