/*
 * Finds and draws the pictures and white text that the HUD cells share. Callers measure a piece's
 * bottom edge down from the frame's top, and drawPiece() turns that into the view's own direction.
 */
#include "HUDPieces.h"

#include <Cell.h>
#include <GraphicsContext.h>
#include <KXImageAdditions.h>
#include <View.h>

namespace hud {

platform::Image piece(const QString &stem, bool highlighted)
{
    // The stem "HUDButtonLeft" becomes "HUDButtonLeftP.tiff" when highlighted and
    // "HUDButtonLeftN.tiff" otherwise.
    return imageWithName(stem + (highlighted ? QStringLiteral("P") : QStringLiteral("N")) + QStringLiteral(".tiff"));
}

void drawPiece(const platform::Image &image, const QRectF &frame, const platform::View *view, double x,
               double bottomFromTop, double width)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (image.isNull() || !context)
        return;
    const QSizeF size = image.size();
    // A negative width stands for the picture's own width, while zero draws nothing.
    const double w = width < 0 ? size.width() : width;
    if (w <= 0 || size.height() <= 0)
        return;
    const bool flipped = view && view->isFlipped();
    const double top = bottomFromTop - size.height();
    // With a frame 30 high at 0, a picture 20 high and a bottom edge 24 down, y is 4 in a flipped
    // view and 6 in an unflipped one; both leave 4 points above the picture.
    const double y = flipped ? frame.top() + top : frame.top() + frame.height() - bottomFromTop;
    // An image whose top row lies at the minimum y is upright in a flipped view.
    context->drawImage(image.toQImage(), flipped, QRectF(x, y, w, size.height()), QRectF(),
                       platform::CompositingOperation::SourceOver, 1.0);
}

void drawThreePieces(const ThreePieces &pieces, const QRectF &frame, const platform::View *view, double leftX,
                     double fillX, double fillWidth, double rightX, double bottomFromTop)
{
    drawPiece(pieces.left, frame, view, leftX, bottomFromTop);
    drawPiece(pieces.fill, frame, view, fillX, bottomFromTop, fillWidth);
    drawPiece(pieces.right, frame, view, rightX, bottomFromTop);
}

platform::Font font(double size)
{
    return platform::Font::fontWithName(QStringLiteral("LucidaGrande"), size);
}

void drawWhiteText(const QString &text, double size, const QRectF &rect)
{
    if (text.isEmpty())
        return;
    platform::drawCellText(text, font(size), Qt::white, platform::TextAlignment::Left, rect);
}

} // namespace hud
