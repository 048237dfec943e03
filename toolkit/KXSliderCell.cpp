/*
 * Paints the slider's track and knob from named images, each turned to suit the control view's
 * flipped state. A missing image leaves its part undrawn.
 */
#include "KXSliderCell.h"

#include <Image.h>
#include <View.h>

using namespace platform;

namespace {

// Our images are drawn upright in the slider's top-down coordinates.
Image uprightImage(const QString &name, const View *view)
{
    Image image = Image::imageNamed(name);
    if (!image.isNull())
        image.setFlipped(view && view->isFlipped());
    return image;
}

} // namespace

QRectF KXSliderCell::rectCenteredInRect(const QRectF &rect, const QSizeF &size)
{
    // Half the spare space goes on each side: a height of 6 in 21 starts 7.5 down.
    return QRectF(rect.x() + (rect.width() - size.width()) * 0.5, rect.y() + (rect.height() - size.height()) * 0.5,
                  size.width(), size.height());
}

void KXSliderCell::drawBarInside(const QRectF &rect, bool)
{
    const Image track = uprightImage(QStringLiteral("slider_track"), controlView());
    if (track.isNull())
        return;
    const double w = track.size().width(), h = track.size().height();
    // Leaves one column between two equal caps: a track 21 wide has caps of 10, the column at 10
    // and the right cap from 11.
    const double cap = (w - 1) * 0.5;
    const QRectF band = rectCenteredInRect(rect, QSizeF(rect.width(), h));
    const auto over = CompositingOperation::SourceOver;
    track.drawInRect(QRectF(band.x(), band.y(), cap, h), QRectF(0, 0, cap, h), over, 1.0);
    // Only this piece stretches, so the caps keep their shape: in a bar 100 wide it covers 10 to
    // 90.
    track.drawInRect(QRectF(band.x() + cap, band.y(), band.width() - (w - 1), h), QRectF(cap, 0, 1, h), over, 1.0);
    track.drawInRect(QRectF(band.x() + band.width() - cap, band.y(), cap, h), QRectF(cap + 1, 0, cap, h), over, 1.0);
}

void KXSliderCell::drawKnob(const QRectF &knobRect)
{
    const Image knob = uprightImage(QStringLiteral("slider_knob"), controlView());
    if (knob.isNull())
        return;
    const QSizeF size = knob.size();
    // The third is scaled to whatever size knobRect has.
    knob.drawInRect(knobRect, QRectF(0, 0, size.width() / 3, size.height()), CompositingOperation::SourceOver, 1.0);
}
