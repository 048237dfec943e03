/*
 * Places an image at each end of the slider and hands the space between them to the cell. Both
 * drawing and cellFrame() measure the images through sizeOf(), so the two stay in step, and a new
 * image takes effect with the next redraw.
 */
#include "KXSlider.h"

using namespace platform;

namespace {

QSizeF sizeOf(const Image &image)
{
    // A missing image counts as zero wide, leaving just the 5 points of space on its side.
    return image.isNull() ? QSizeF(0, 0) : image.size();
}

// An end image at its own size, centred vertically, upright in the slider's top-down coordinates.
void drawEndImage(Image image, double x, const QRectF &bounds)
{
    if (image.isNull())
        return;
    image.setFlipped(true);
    image.drawAtPoint(QPointF(x, bounds.y() + (bounds.height() - image.size().height()) * 0.5), QRectF(),
                      CompositingOperation::SourceOver, 1.0);
}

} // namespace

KXSlider::KXSlider(const QRectF &frame)
    : Slider(QRectF(frame.x(), frame.y(), frame.width(), 21), std::make_unique<KXSliderCell>())
{ }

void KXSlider::setMinImage(const Image &image)
{
    m_minImage = image;
    setNeedsDisplay(true);
}

void KXSlider::setMaxImage(const Image &image)
{
    m_maxImage = image;
    setNeedsDisplay(true);
}

QRectF KXSlider::cellFrame() const
{
    const QRectF b = bounds();
    const double minWidth = sizeOf(m_minImage).width(), maxWidth = sizeOf(m_maxImage).width();
    // For a width of 200 with images 16 and 20 wide, the track starts at 21 and is 154 long,
    // ending 5 before the right image at 180.
    return QRectF(minWidth + 5, b.y(), b.width() - maxWidth - minWidth - 10, b.height());
}

void KXSlider::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    drawEndImage(m_minImage, b.x(), b);
    drawEndImage(m_maxImage, b.x() + b.width() - sizeOf(m_maxImage).width(), b);
    cell()->drawWithFrame(cellFrame(), this);
}
