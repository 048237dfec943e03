/*
 * Answers a show's questions about pictures, sizes, turns and faces by index from a fixed list of
 * photos. Lookups go through photoAt, so an index out of range yields an empty result or 0
 * degrees.
 */
#include "PhotoPictureSource.h"

#include <FilePictureSource.h>

#include <algorithm>
#include <cmath>

PhotoPictureSource::PhotoPictureSource(QList<PhotoPtr> photos)
    : m_photos(std::move(photos))
{
    // Null entries are removed before indexes are handed out, so later photos move up and count()
    // may be smaller than the list passed in.
    m_photos.removeAll(nullptr);
}

PhotoPtr PhotoPictureSource::photoAt(int index) const
{
    return index >= 0 && index < m_photos.size() ? m_photos[index] : nullptr;
}

QImage PhotoPictureSource::picture(int index, int maxPixelSize) const
{
    const PhotoPtr photo = photoAt(index);
    if (!photo)
        return {};
    const KXImage image = maxPixelSize > 0 ? photo->imageForMaxSize(float(maxPixelSize)) : photo->image();
    return image.isNull() ? QImage() : image.toQImage();
}

QSize PhotoPictureSource::pixelSize(int index) const
{
    const PhotoPtr photo = photoAt(index);
    if (!photo)
        return {};
    const QSize size = FilePictureSource({photo->imagePath()}).pixelSize(0);
    if (size.isValid())
        return size;
    // No readable file: the shape the library recorded, at the size of the stand-in picture.
    const float ratio = photo->aspectRatio();
    // Written as a negation so that NaN is refused too. Below, the longer side gets
    // kThumbnailSize: a ratio of 2 halves the height, 0.5 halves the width, and neither side drops
    // under 1.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return {};
    return ratio >= 1 ? QSize(kThumbnailSize, std::max(1, int(kThumbnailSize / ratio)))
                      : QSize(std::max(1, int(kThumbnailSize * ratio)), kThumbnailSize);
}

int PhotoPictureSource::directionInDegrees(int index) const
{
    const PhotoPtr photo = photoAt(index);
    return photo ? int(photo->directionInDegrees()) : 0;
}

QRectF PhotoPictureSource::masterBoxForImageSize(int index, const QSizeF &size) const
{
    const PhotoPtr photo = photoAt(index);
    return photo && photo->hasBoxes() ? photo->masterBoxForImageSize(size) : QRectF();
}
