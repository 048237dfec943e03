#include "HUDPopUpButtonCell.h"

#include "HUDPieces.h"

#include <View.h>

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
    hud::drawThreePieces(pieces, frame, controlView, x + lw / 2, x + 1.5 * lw, w - 1.5 * lw - 1.5 * rw,
                         x + w - 1.5 * rw, h - (h - lh) / 2);
    drawInteriorWithFrame(frame, controlView);
}

void HUDPopUpButtonCell::drawInteriorWithFrame(const QRectF &frame, platform::View *controlView)
{
    drawTitle(title(), titleRectForBounds(frame), controlView);
}

// One point toward the top-left corner, whichever way the view's y runs.
QRectF HUDPopUpButtonCell::titleRectForBounds(const QRectF &bounds) const
{
    const bool flipped = controlView() && controlView()->isFlipped();
    return PopUpButtonCell::titleRectForBounds(bounds).translated(-1, flipped ? -1 : 1);
}

void HUDPopUpButtonCell::drawTitle(const QString &title, const QRectF &frame, platform::View *)
{
    hud::drawWhiteText(title, 12, frame);
}
