/*
 * Draws a push button from three pieces or a check box from one picture, depending on whether the
 * cell shows its state. The push button's fills must have been loaded by awakeFromNib()
 * beforehand, while its caps are looked up at each draw. The check box places its own picture and
 * title and does not go through the interior drawing.
 */
#include "HUDButtonCell.h"

#include "HUDPieces.h"

#include <KXImageAdditions.h>
#include <View.h>

HUDButtonCell::HUDButtonCell(const QString &title)
    : ButtonCell(title)
{ }

void HUDButtonCell::awakeFromNib()
{
    m_fillP = imageWithName(QStringLiteral("HUDButtonFillP.tiff"));
    m_fillN = imageWithName(QStringLiteral("HUDButtonFillN.tiff"));
}

void HUDButtonCell::drawWithFrame(const QRectF &frame, platform::View *controlView)
{
    if (showsStateBy() != platform::NoCellMask) {
        drawCheckBox(frame, controlView);
        return;
    }
    const bool pressed = isHighlighted();
    const hud::ThreePieces pieces {hud::piece(QStringLiteral("HUDButtonLeft"), pressed), pressed ? m_fillP : m_fillN,
                                   hud::piece(QStringLiteral("HUDButtonRight"), pressed)};
    const double lw = pieces.left.isNull() ? 0 : pieces.left.size().width();
    const double lh = pieces.left.isNull() ? 0 : pieces.left.size().height();
    const double rw = pieces.right.isNull() ? 0 : pieces.right.size().width();
    const double x = frame.x(), w = frame.width(), h = frame.height();
    // The fill keeps the height of the pressed fill; the caps sit one point above centre.
    platform::Image fill = pieces.fill.isNull() ? pieces.fill : pieces.fill.copy();
    // Only the copy is resized, so the stored fill keeps its own height.
    if (!fill.isNull() && !m_fillP.isNull())
        fill.setSize(QSizeF(fill.size().width(), m_fillP.size().height()));
    // Each cap stands half its width in from the frame's edge. With 10-point caps in a frame 100
    // wide, the left cap covers 5 to 15, the fill 15 to 85 and the right cap 85 to 95. At a height
    // of 30, a cap 20 high has its bottom 24 below the top, where exact centring would give 25.
    hud::drawThreePieces({pieces.left, fill, pieces.right}, frame, controlView, x + lw / 2, x + 1.5 * lw,
                         w - 1.5 * lw - 1.5 * rw, x + w - 1.5 * rw, h - (h - lh) / 2 - 1);
    drawInteriorWithFrame(frame, controlView);
}

// The base frame of a check box, with the HUD picture for its value and highlight.
void HUDButtonCell::drawCheckBox(const QRectF &frame, platform::View *controlView)
{
    const QString name = QStringLiteral("HUDCheckbox%1%2.tiff")
                             .arg(state() != platform::OffState ? QStringLiteral("On") : QStringLiteral("Off"),
                                  isHighlighted() ? QStringLiteral("P") : QStringLiteral("N"));
    const platform::Image box = imageWithName(name);
    drawImage(box, frame, controlView);
    // The picture starts 2 points in, so the 6 added here leave a gap of 4 before the title.
    // Without a picture the title gets the whole frame.
    const double indent = box.isNull() ? 0 : box.size().width() + 6;
    drawTitle(title(), QRectF(frame.x() + indent, frame.y(), frame.width() - indent, frame.height()), controlView);
}

void HUDButtonCell::drawImage(const platform::Image &image, const QRectF &frame, platform::View *controlView)
{
    if (showsStateBy() == platform::NoCellMask) {
        ButtonCell::drawImage(image, frame, controlView);
        return;
    }
    if (image.isNull())
        return;
    const double h = frame.height(), ih = image.size().height();
    // This is the picture's bottom edge measured from the frame's top: 14 points high in a frame
    // of 20 gives 17, which leaves 3 above and below.
    hud::drawPiece(image, frame, controlView, frame.x() + 2, h - (h - ih) / 2);
}

void HUDButtonCell::drawTitle(const QString &title, const QRectF &frame, platform::View *)
{
    // Only a push button with natural alignment is centred; a check box or an explicit alignment
    // is left as it is.
    const platform::TextAlignment align
        = showsStateBy() == platform::NoCellMask && alignment() == platform::TextAlignment::Natural
        ? platform::TextAlignment::Center
        : alignment();
    // A check box that cannot be used now dims its title, as the standard check box does.
    const bool dimmed = showsStateBy() != platform::NoCellMask && !isEnabled();
    if (!title.isEmpty())
        platform::drawCellText(title, font(), dimmed ? QColor(255, 255, 255, 100) : QColor(Qt::white), align, frame);
}
