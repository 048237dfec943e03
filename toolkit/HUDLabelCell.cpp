/*
 * Goes straight to the interior, so no pieces are drawn, and writes the value at size 11.
 */
#include "HUDLabelCell.h"

#include "HUDPieces.h"

#include <View.h>

void HUDLabelCell::drawWithFrame(const QRectF &frame, platform::View *controlView)
{
    drawInteriorWithFrame(frame, controlView);
}

void HUDLabelCell::drawInteriorWithFrame(const QRectF &frame, platform::View *)
{
    hud::drawWhiteText(stringValue(), 11, titleRectForBounds(frame));
}
