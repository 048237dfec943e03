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
    // Our text is centred in its rectangle already: only the move along the field is kept, so the text sits
    // in the middle of the field rather than 2 points above it.
    return hud::moved(TextFieldCell::titleRectForBounds(bounds), 5, 0, controlView());
}
