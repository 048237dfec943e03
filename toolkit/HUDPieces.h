#pragma once

#include <Font.h>
#include <Image.h>

#include <QRectF>
#include <QString>

namespace platform {
class View;
}

// Drawing of the HUD controls: image pieces placed at their natural size and text in white.
namespace hud {

// The piece named from a stem and the highlight letter ("P" pressed, "N" otherwise), e.g.
// "HUDButtonLeftP.tiff".
platform::Image piece(const QString &stem, bool highlighted);

// Draws an image upright with its bottom edge `bottomFromTop` below the frame's top edge (y down, as the
// pieces are placed) at x, in the frame's view, flipped or not. A width below 0 keeps the image's own.
void drawPiece(const platform::Image &image, const QRectF &frame, const platform::View *view, double x,
               double bottomFromTop, double width = -1);

// Left cap, stretched fill and right cap along a frame. The caps' x are given; the fill runs between.
struct ThreePieces
{
    platform::Image left, fill, right;
};
void drawThreePieces(const ThreePieces &pieces, const QRectF &frame, const platform::View *view, double leftX,
                     double fillX, double fillWidth, double rightX, double bottomFromTop);

// A rectangle moved by (dx, dy) with dy measured downward on the screen, whichever way the view's y runs.
QRectF moved(const QRectF &rect, double dx, double dyDown, const platform::View *view);

// The three pieces of a text field (also the token field's) for the highlight, placed two points left.
void drawTextFieldPieces(const QRectF &frame, const platform::View *view, bool highlighted);

// The value when it is not empty, else the placeholder, in white; nothing when both are empty.
void drawValueOrPlaceholder(const QString &value, const QString &placeholder, const QRectF &rect);

// The HUD text font ("LucidaGrande") at a size.
platform::Font font(double size);
// One line of white text in a rectangle of the view.
void drawWhiteText(const QString &text, double size, const QRectF &rect);

} // namespace hud
