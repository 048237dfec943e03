/*
 * Holds raster pixels as raw memory with a declared layout and turns them into QImages, colours
 * and drawing contexts. The memory comes from a QImage, from a zeroed buffer allocated in make(),
 * or from the caller's planes with an owner that keeps them alive. image() lends the memory out
 * where Qt has a matching format and otherwise builds a converted copy; colorAt() reads through
 * it. A request that make() refuses gives an empty bitmap, whose getters answer zero or an empty
 * value.
 */
#include "BitmapImageRep.h"

#include "GraphicsContext.h"

#include <QByteArray>

#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr qint64 MaxDimension = 65535;
// One GiB for the planes together. Below it, row length times height still fits an int, as
// bytesPerPlane() needs.
constexpr qint64 MaxBytes = qint64(1) << 30;

// At 5906 dots per metre, 5906 * 0.0254 rounds to 150 dpi, so 300 pixels measure 300 * 72 / 150 =
// 144 points.
qreal pointsForPixels(int pixels, int dotsPerMeter)
{
    // Pictures that name no resolution are 72 dpi, one point per pixel.
    static const int unknown = QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX();
    // Files store dots per metre as whole numbers: 72 dpi is 2835, so resolutions are taken to the
    // nearest whole dpi.
    const qreal dpi = std::round(dotsPerMeter * 0.0254);
    if (dotsPerMeter <= 0 || dotsPerMeter == unknown || dpi == 72)
        return pixels;
    return pixels * 72.0 / dpi;
}

// Cleanup function for QImages that wrap the bitmap's memory: info is a heap copy of the owner
// pointer, and deleting it drops that image's hold.
void releaseOwner(void *info)
{
    delete static_cast<std::shared_ptr<const void> *>(info);
}

} // namespace

// The defaults describe premultiplied 8-bit RGBA in one plane; the constructor from a QImage
// relies on them and changes only what differs.
struct BitmapImageRep::Data
{
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    int samplesPerPixel = 4;
    int bitsPerPixel = 32;
    int bytesPerRow = 0; // as declared
    int stride = 0; // distance of rows in memory
    int format = 0;
    bool hasAlpha = true;
    bool planar = false;
    QString colorSpace;
    QSizeF size;
    std::shared_ptr<const void> owner;
    std::vector<unsigned char *> planes;
    QImage pixels; // set when the bitmap was made from a QImage

    int planeCount() const { return planar ? samplesPerPixel : 1; }
    // Names the QImage format with the same byte layout. Format_Invalid means there is none, as
    // for planar, 16-bit or alpha-first data, and image() then converts.
    QImage::Format qtFormat() const
    {
        if (planar || bitsPerSample != 8 || (format & AlphaFirstBitmapFormat)
            || (format & FloatingPointSamplesBitmapFormat))
            return QImage::Format_Invalid;
        if (samplesPerPixel == 4 && hasAlpha && bitsPerPixel == 32)
            return (format & AlphaNonpremultipliedBitmapFormat) ? QImage::Format_RGBA8888
                                                                : QImage::Format_RGBA8888_Premultiplied;
        if (samplesPerPixel == 3 && !hasAlpha && bitsPerPixel == 24)
            return QImage::Format_RGB888;
        if (samplesPerPixel == 3 && !hasAlpha && bitsPerPixel == 32)
            return QImage::Format_RGBX8888;
        if (samplesPerPixel == 1 && !hasAlpha && bitsPerPixel == 8)
            return QImage::Format_Grayscale8;
        return QImage::Format_Invalid;
    }
};

BitmapImageRep::BitmapImageRep(const QImage &image)
{
    if (image.isNull())
        return;
    QImage pixels = image;
    switch (image.format()) {
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_Grayscale8:
        break;
    default:
        pixels = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied
                                                               : QImage::Format_RGBX8888);
    }
    auto data = std::make_shared<Data>();
    data->width = pixels.width();
    data->height = pixels.height();
    data->stride = int(pixels.bytesPerLine());
    data->colorSpace = CalibratedRGBColorSpace;
    switch (pixels.format()) {
    case QImage::Format_RGBA8888:
        data->format = AlphaNonpremultipliedBitmapFormat;
        break;
    case QImage::Format_RGB888:
        data->samplesPerPixel = 3;
        data->bitsPerPixel = 24;
        data->hasAlpha = false;
        break;
    case QImage::Format_RGBX8888:
        data->samplesPerPixel = 3;
        data->hasAlpha = false;
        break;
    case QImage::Format_Grayscale8:
        data->samplesPerPixel = 1;
        data->bitsPerPixel = 8;
        data->hasAlpha = false;
        data->colorSpace = CalibratedWhiteColorSpace;
        break;
    default:
        break;
    }
    // Leaves out the row padding QImage adds: 5 pixels of RGB888 declare 15 bytes while the stride
    // is 16.
    data->bytesPerRow = data->width * data->bitsPerPixel / 8;
    data->size = QSizeF(pointsForPixels(pixels.width(), pixels.dotsPerMeterX()),
                        pointsForPixels(pixels.height(), pixels.dotsPerMeterY()));
    // The bitmap's memory is the image's own, detached so nobody else changes it.
    pixels.detach();
    // Taken after the detach. The assignment below shares the buffer instead of copying it, so
    // this pointer and data->pixels refer to the same bytes.
    data->planes = {pixels.bits()};
    data->pixels = pixels;
    d = std::move(data);
}

// Does the work of create() and createWithPlanes(): checks the request, fills in row and pixel
// sizes given as 0, then adopts the planes or, when there are none, allocates memory.
BitmapImageRep BitmapImageRep::make(std::shared_ptr<const void> owner, std::vector<unsigned char *> planes, int w,
                                    int h, int bps, int spp, bool alpha, bool planar, const QString &space, int format,
                                    int bpr, int bpp)
{
    if (w <= 0 || h <= 0 || w > MaxDimension || h > MaxDimension || (bps != 8 && bps != 16) || spp < 1 || spp > 5)
        return BitmapImageRep();
    if (alpha && spp != 2 && spp != 4 && spp != 5)
        return BitmapImageRep();
    // Ten pixels of 16-bit RGBA get 16 * 4 = 64 bits per pixel and, below, 10 * 64 / 8 = 80 bytes
    // per row.
    if (bpp == 0)
        bpp = planar ? bps : bps * spp;
    if (bpr == 0)
        bpr = int(qint64(w) * bpp / 8);
    const qint64 minimumRow = planar ? qint64(w) * bps / 8 : qint64(w) * bpp / 8;
    // Refuses rows too short for their pixels and pixels that are not whole bytes. A planar pixel
    // holds one sample, so there bpp must equal bps. The total is counted in 64 bits so that it
    // cannot wrap before the comparison.
    if ((planar && bpp != bps) || (!planar && bpp < bps * spp) || bpp % 8 != 0 || bpr < minimumRow
        || qint64(bpr) * h * (planar ? spp : 1) > MaxBytes)
        return BitmapImageRep();

    auto data = std::make_shared<Data>();
    data->width = w;
    data->height = h;
    data->bitsPerSample = bps;
    data->samplesPerPixel = spp;
    data->bitsPerPixel = bpp;
    data->bytesPerRow = bpr;
    data->format = format;
    data->hasAlpha = alpha;
    data->planar = planar;
    data->colorSpace = space;
    data->size = QSizeF(w, h);
    // Rows of 32-bit pixels stay 4-byte aligned in memory even when the declared row is not
    // (a bitmap of 10.6 points declares 42 bytes per row for 40 bytes of pixels).
    data->stride = (!planar && bpp == 32 && bpr % 4 != 0) ? int(minimumRow) : bpr;
    if (!planes.empty()) {
        if (int(planes.size()) < data->planeCount())
            return BitmapImageRep();
        data->planes = std::move(planes);
        data->owner = std::move(owner);
    } else {
        const qint64 planeBytes = qint64(data->stride) * h;
        auto storage = std::make_shared<QByteArray>(planeBytes * data->planeCount() + 16, '\0');
        unsigned char *base = reinterpret_cast<unsigned char *>(storage->data());
        // The 16 spare bytes leave room to move the start up to a 16-byte boundary: an address
        // with remainder 8 moves by 8, one with remainder 0 stays.
        base += (16 - (reinterpret_cast<quintptr>(base) % 16)) % 16;
        for (int i = 0; i < data->planeCount(); ++i)
            data->planes.push_back(base + i * planeBytes);
        data->owner = storage;
    }
    return BitmapImageRep(std::move(data));
}

BitmapImageRep BitmapImageRep::create(int pixelsWide, int pixelsHigh, int bitsPerSample, int samplesPerPixel,
                                      bool hasAlpha, bool isPlanar, const QString &colorSpaceName, int bitmapFormat,
                                      int bytesPerRow, int bitsPerPixel)
{
    return make({}, {}, pixelsWide, pixelsHigh, bitsPerSample, samplesPerPixel, hasAlpha, isPlanar, colorSpaceName,
                bitmapFormat, bytesPerRow, bitsPerPixel);
}

BitmapImageRep BitmapImageRep::createWithPlanes(const std::vector<unsigned char *> &planes,
                                                std::shared_ptr<const void> owner, int pixelsWide, int pixelsHigh,
                                                int bitsPerSample, int samplesPerPixel, bool hasAlpha, bool isPlanar,
                                                const QString &colorSpaceName, int bitmapFormat, int bytesPerRow,
                                                int bitsPerPixel)
{
    // Borrowed memory needs an owner; without one nothing would keep the planes valid while the
    // bitmap uses them.
    if (planes.empty() || !owner)
        return BitmapImageRep();
    return make(std::move(owner), planes, pixelsWide, pixelsHigh, bitsPerSample, samplesPerPixel, hasAlpha, isPlanar,
                colorSpaceName, bitmapFormat, bytesPerRow, bitsPerPixel);
}

BitmapImageRep BitmapImageRep::copy() const
{
    if (!d)
        return BitmapImageRep();
    BitmapImageRep rep = create(d->width, d->height, d->bitsPerSample, d->samplesPerPixel, d->hasAlpha, d->planar,
                                d->colorSpace, d->format, d->bytesPerRow, d->bitsPerPixel);
    if (!rep)
        return rep;
    // Strides can differ: an RGB888 bitmap 5 pixels wide has 16 from its QImage, its copy 15. The
    // smaller one covers the pixels and keeps memcpy inside both rows.
    const qint64 rowBytes = std::min(d->stride, rep.d->stride);
    for (int p = 0; p < d->planeCount(); ++p)
        for (int y = 0; y < d->height; ++y)
            std::memcpy(rep.d->planes[p] + qint64(y) * rep.d->stride, d->planes[p] + qint64(y) * d->stride,
                        size_t(rowBytes));
    // create() set the size to one point per pixel, so the original's is put back.
    rep.d->size = d->size;
    return rep;
}

int BitmapImageRep::pixelsWide() const
{
    return d ? d->width : 0;
}
int BitmapImageRep::pixelsHigh() const
{
    return d ? d->height : 0;
}
int BitmapImageRep::bitsPerSample() const
{
    return d ? d->bitsPerSample : 0;
}
int BitmapImageRep::samplesPerPixel() const
{
    return d ? d->samplesPerPixel : 0;
}
int BitmapImageRep::bitsPerPixel() const
{
    return d ? d->bitsPerPixel : 0;
}
int BitmapImageRep::bytesPerRow() const
{
    return d ? d->bytesPerRow : 0;
}
// Step by this when walking rows: 10 pixels of 32 bits declared as 42 bytes per row lie 40 bytes
// apart.
int BitmapImageRep::rowStride() const
{
    return d ? d->stride : 0;
}
int BitmapImageRep::bytesPerPlane() const
{
    return d ? d->bytesPerRow * d->height : 0;
}
int BitmapImageRep::numberOfPlanes() const
{
    return d ? d->planeCount() : 0;
}
int BitmapImageRep::bitmapFormat() const
{
    return d ? d->format : 0;
}
bool BitmapImageRep::hasAlpha() const
{
    return d && d->hasAlpha;
}
bool BitmapImageRep::isPlanar() const
{
    return d && d->planar;
}
QString BitmapImageRep::colorSpaceName() const
{
    return d ? d->colorSpace : QString();
}
QSizeF BitmapImageRep::size() const
{
    return d ? d->size : QSizeF();
}

void BitmapImageRep::setSize(const QSizeF &size)
{
    if (d)
        d->size = size;
}

unsigned char *BitmapImageRep::bitmapData() const
{
    return d && !d->planes.empty() ? d->planes.front() : nullptr;
}

std::vector<unsigned char *> BitmapImageRep::planes() const
{
    return d ? d->planes : std::vector<unsigned char *>();
}

// An image that wraps or shares the memory shows later writes made through bitmapData(); a
// converted one is a snapshot.
QImage BitmapImageRep::image() const
{
    if (!d)
        return QImage();
    if (!d->pixels.isNull())
        return d->pixels;
    const QImage::Format format = d->qtFormat();
    // QImage needs its data pointer on a 4-byte boundary, which planes supplied by a caller may
    // not have.
    if (format == QImage::Format_Invalid || reinterpret_cast<quintptr>(d->planes.front()) % 4 != 0)
        return convertedImage();
    // The image gets its own hold on the owner, so it may outlive this bitmap.
    return QImage(d->planes.front(), d->width, d->height, d->stride, format, releaseOwner,
                  new std::shared_ptr<const void>(d->owner));
}

// Rebuilds the pixels as 8-bit RGBA. Premultiplied colours are copied unchanged and the output
// format says so; without alpha, each pixel gets 255.
QImage BitmapImageRep::convertedImage() const
{
    const bool premultiplied = d->hasAlpha && !(d->format & AlphaNonpremultipliedBitmapFormat);
    QImage out(d->width, d->height, premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    const int bytesPerSample = d->bitsPerSample / 8;
    const bool alphaFirst = d->format & AlphaFirstBitmapFormat;
    const int colourSamples = d->hasAlpha ? d->samplesPerPixel - 1 : d->samplesPerPixel;
    auto sample = [&](int x, int y, int s) -> int {
        // In interleaved 16-bit RGBA, sample 1 of pixel 2 starts 2 * 8 + 1 * 2 = 18 bytes into the
        // row.
        const unsigned char *p = d->planar
            ? d->planes[s] + qint64(y) * d->stride + qint64(x) * bytesPerSample
            : d->planes[0] + qint64(y) * d->stride + qint64(x) * (d->bitsPerPixel / 8) + s * bytesPerSample;
        if (bytesPerSample == 1)
            return *p;
        // Copied bytewise because the address may be odd. The shift keeps the high byte: 0x8040
        // becomes 0x80.
        quint16 v;
        std::memcpy(&v, p, 2);
        return v >> 8;
    };
    for (int y = 0; y < d->height; ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < d->width; ++x) {
            const int first = (d->hasAlpha && alphaFirst) ? 1 : 0;
            int a = 255;
            // With four samples, alpha is number 3 behind colours 0 to 2, or number 0 ahead of
            // colours 1 to 3.
            if (d->hasAlpha)
                a = sample(x, y, alphaFirst ? 0 : colourSamples);
            int r, g, b;
            if (colourSamples >= 3) {
                r = sample(x, y, first);
                g = sample(x, y, first + 1);
                b = sample(x, y, first + 2);
            } else {
                r = g = b = sample(x, y, first);
            }
            row[4 * x] = uchar(r);
            row[4 * x + 1] = uchar(g);
            row[4 * x + 2] = uchar(b);
            row[4 * x + 3] = uchar(a);
        }
    }
    return out;
}

// Calls image() each time, so a bitmap that needs converting is converted whole for one pixel;
// loops should take image() once.
QColor BitmapImageRep::colorAt(int x, int y) const
{
    const QImage pixels = image();
    if (pixels.isNull() || x < 0 || y < 0 || x >= pixels.width() || y >= pixels.height())
        return QColor();
    return pixels.pixelColor(x, y);
}

// Draws in premultiplied 8-bit RGBA only; other layouts give nullptr, which callers must expect.
std::unique_ptr<GraphicsContext> BitmapImageRep::makeGraphicsContext(bool flipped) const
{
    if (!d || d->qtFormat() != QImage::Format_RGBA8888_Premultiplied)
        return nullptr;
    // Painting on a shared QImage would detach it and miss the bitmap, so the raw memory is
    // wrapped. This target holds no reference: the bitmap must outlive the context.
    if (!d->pixels.isNull()) {
        // Draw straight into the bitmap's own image memory.
        QImage target(d->planes.front(), d->width, d->height, d->stride, QImage::Format_RGBA8888_Premultiplied);
        return std::make_unique<GraphicsContext>(std::move(target), flipped);
    }
    // Here the target holds the owner, so the memory lasts as long as the context's image.
    QImage target(d->planes.front(), d->width, d->height, d->stride, QImage::Format_RGBA8888_Premultiplied,
                  releaseOwner, new std::shared_ptr<const void>(d->owner));
    return std::make_unique<GraphicsContext>(std::move(target), flipped);
}

} // namespace platform
