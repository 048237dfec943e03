/*
 * Pairs an image handle with a photo identifier held behind a shared pointer.
 */
#include "KXImage.h"

KXImage::KXImage(std::optional<double> parentId)
    : platform::Image(QSizeF(0, 0))
    , m_parentId(std::make_shared<std::optional<double>>(parentId))
{ }

KXImage::KXImage(const platform::Image &image)
    : platform::Image(image)
{ }

KXImage KXImage::imageWithRep(const platform::BitmapImageRep &rep)
{
    KXImage image {std::optional<double>()};
    if (!rep)
        return image;
    image.addRepresentation(rep);
    const platform::BitmapImageRep best = image.bestRepresentation();
    image.setScalesWhenResized(true);
    // The pixel counts become the size in points: 300 x 200 pixels declared at 144 dpi measure 300
    // x 200, not 150 x 100.
    image.setSize(QSizeF(best.pixelsWide(), best.pixelsHigh()));
    return image;
}

std::optional<double> KXImage::parentId() const
{
    return *m_parentId;
}

void KXImage::setParentId(std::optional<double> parentId)
{
    *m_parentId = parentId;
}

KXImage KXImage::copy() const
{
    // This constructor starts with a fresh identifier holder, so setting it below leaves the
    // source's identifier alone.
    KXImage result(platform::Image::copy());
    result.setParentId(parentId());
    return result;
}
