/*
 * Draws a tag picture inside a fixed margin: the view picks the picture, the cell places it.
 */
#include "KXTagImageView.h"

#include <ImageFlip.h>
#include <KXImageAdditions.h>

void KXTagImageCell::drawTagImage(const platform::Image &image, const QRectF &frame, bool selected, bool viewIsFlipped)
{
    if (image.isNull())
        return;
    // The inset comes off both sides, so a frame 48 wide leaves 42.
    drawTagInRect(image, frame.adjusted(Inset, Inset, -Inset, -Inset), selected, false, viewIsFlipped, true);
}

KXTagImageView::KXTagImageView(const QRectF &frame)
    : platform::ImageView(frame)
{ }

void KXTagImageView::drawRect(const QRectF &)
{
    platform::Image picture = image().isNull() ? platform::Image() : platform::Image::fromQImage(image());
    if (picture.isNull()) {
        picture = platform::Image::imageNamed(QStringLiteral("tag_empty"));
        if (isFlipped())
            picture = flippedImage(picture);
    }
    KXTagImageCell::drawTagImage(picture, bounds(), false, isFlipped());
}
