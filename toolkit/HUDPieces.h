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

// The HUD text font ("LucidaGrande") at a size.
platform::Font font(double size);
// One line of white text in a rectangle of the view.
void drawWhiteText(const QString &text, double size, const QRectF &rect);

} // namespace hud
