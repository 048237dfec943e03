/*
 * Draws a pop-up button from three images and a white title. Drawing the frame paints the pieces
 * first and then the interior, which places the title through the same rectangle method that keeps
 * it clear of the left cap.
 */
#include "HUDPopUpButtonCell.h"

#include "HUDPieces.h"

#include <View.h>

#include <algorithm>

void HUDPopUpButtonCell::drawWithFrame(const QRectF &frame, platform::View *controlView)
{
    const bool pressed = isHighlighted();
    const hud::ThreePieces pieces {hud::piece(QStringLiteral("HUDPopUpLeft"), pressed),
                                   hud::piece(QStringLiteral("HUDPopUpFill"), pressed),
                                   hud::piece(QStringLiteral("HUDPopUpRight"), pressed)};
    const double lw = pieces.left.isNull() ? 0 : pieces.left.size().width();
    const double lh = pieces.left.isNull() ? 0 : pieces.left.size().height();
    const double rw = pieces.right.isNull() ? 0 : pieces.right.size().width();
    const double x = frame.x(), w = frame.width(), h = frame.height();
    // The caps are inset by half their widths and the strip is centred vertically. With a 100 by
    // 26 frame at x 0, a left cap of 20 by 20 and a right cap 24 wide, the left starts at 10, the
    // fill covers 30 to 64, the right starts at 64 and the bottom lies at 23.
    hud::drawThreePieces(pieces, frame, controlView, x + lw / 2, x + 1.5 * lw, w - 1.5 * lw - 1.5 * rw,
                         x + w - 1.5 * rw, h - (h - lh) / 2);
    drawInteriorWithFrame(frame, controlView);
}

void HUDPopUpButtonCell::drawInteriorWithFrame(const QRectF &frame, platform::View *controlView)
{
    drawTitle(title(), titleRectForBounds(frame), controlView);
}

// One point toward the top-left corner, whichever way the view's y runs; the title never starts inside the
// rounded left end, which is drawn from half its width in.
QRectF HUDPopUpButtonCell::titleRectForBounds(const QRectF &bounds) const
{
    const bool flipped = controlView() && controlView()->isFlipped();
    QRectF rect = PopUpButtonCell::titleRectForBounds(bounds).translated(-1, flipped ? -1 : 1);
    const platform::Image left = hud::piece(QStringLiteral("HUDPopUpLeft"), false);
    const double fillStart = bounds.x() + (left.isNull() ? 0.0 : 1.5 * left.size().width());
    // Only the left edge moves, and no further than the right one, so a very narrow button gets an
    // empty title rectangle, not a negative width.
    if (rect.left() < fillStart)
        rect.setLeft(std::min(fillStart, rect.right()));
    return rect;
}

void HUDPopUpButtonCell::drawTitle(const QString &title, const QRectF &frame, platform::View *)
{
    hud::drawWhiteText(title, 12, frame);
}
