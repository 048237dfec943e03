/*
 * Draws the box from three pieces and then its value in white, inside the rectangle that
 * titleRectForBounds() gives.
 */
#include "HUDComboBoxCell.h"

#include "HUDPieces.h"

#include <View.h>

void HUDComboBoxCell::drawWithFrame(const QRectF &frame, platform::View *controlView)
{
    const bool pressed = isHighlighted();
    const hud::ThreePieces pieces {hud::piece(QStringLiteral("HUDComboBoxLeft"), pressed),
                                   hud::piece(QStringLiteral("HUDComboBoxFill"), pressed),
                                   hud::piece(QStringLiteral("HUDComboBoxRight"), pressed)};
    // A missing cap counts as zero wide, so the fill reaches the frame's edge there.
    const double lw = pieces.left.isNull() ? 0 : pieces.left.size().width();
    const double rw = pieces.right.isNull() ? 0 : pieces.right.size().width();
    const double x = frame.x(), w = frame.width();
    // The fill takes what the caps leave: caps of 5 and 20 in a frame 120 wide give 95. The full
    // height as bottom edge stands the pieces on the frame's bottom.
    hud::drawThreePieces(pieces, frame, controlView, x, x + lw, w - lw - rw, x + w - rw, frame.height());
    drawInteriorWithFrame(frame, controlView);
}

void HUDComboBoxCell::drawInteriorWithFrame(const QRectF &frame, platform::View *)
{
    hud::drawWhiteText(stringValue(), 12, titleRectForBounds(frame));
}

QRectF HUDComboBoxCell::titleRectForBounds(const QRectF &bounds) const
{
    return hud::moved(ComboBoxCell::titleRectForBounds(bounds), 5, -1, controlView());
}
