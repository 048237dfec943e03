#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// Where a show takes its photos from: the program fills it from the library's records, the movie
// renderer from picture files. picture() and thumbnail() may run on a worker thread; the rest runs on
// the thread that drives the show.
class PictureSource
{
public:
    virtual ~PictureSource() = default;

    virtual int count() const = 0;
    // The photo's picture with its longer side at most maxPixelSize (0: full size), never enlarged; null
    // when it cannot be read (or the photo is gone).
    virtual QImage picture(int index, int maxPixelSize) const = 0;
    // The small picture of the multiple-image type.
    virtual QImage thumbnail(int index) const { return picture(index, kThumbnailSize); }
    // The stored picture's pixel size (empty when unknown), without decoding it.
    virtual QSize pixelSize(int index) const = 0;
    // The photo's turn as the user set it, clockwise on screen (0, 90, 180, 270): the grids, the browser and
    // every layout of the engine show it the same way.
    virtual int directionInDegrees(int) const { return 0; }
    // The rectangle that covers every face of the photo in pixels of a picture of the given size;
    // empty when the photo has no faces.
    virtual QRectF masterBoxForImageSize(int, const QSizeF &) const { return {}; }

    static constexpr int kThumbnailSize = 256;
};
