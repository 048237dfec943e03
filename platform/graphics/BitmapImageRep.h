#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

class GraphicsContext;

// A bitmap image representation with the platform's geometry: pixels wide and high, bits per
// sample, samples per pixel, bits per pixel, bytes per row, planes, format flags and a colour space
// name, plus a size in points. It is a shared handle (copies refer to one bitmap); a
// default-constructed handle is nil.
//
// Memory is either the bitmap's own or someone else's block kept alive by an owner handle (reading a
// stored bitmap without copying). Meshed 8-bit RGBA, RGB and grey bitmaps are drawn straight from
// their memory; other forms are converted when drawn.
class BitmapImageRep
{
public:
    enum BitmapFormat {
        AlphaFirstBitmapFormat = 1,
        AlphaNonpremultipliedBitmapFormat = 2,
        FloatingPointSamplesBitmapFormat = 4
    };

    static inline const QString CalibratedRGBColorSpace = QStringLiteral("NSCalibratedRGBColorSpace");
    static inline const QString DeviceRGBColorSpace = QStringLiteral("NSDeviceRGBColorSpace");
    static inline const QString CalibratedWhiteColorSpace = QStringLiteral("NSCalibratedWhiteColorSpace");
    static inline const QString DeviceWhiteColorSpace = QStringLiteral("NSDeviceWhiteColorSpace");
    static inline const QString DeviceCMYKColorSpace = QStringLiteral("NSDeviceCMYKColorSpace");

    BitmapImageRep() = default;
    // A bitmap holding a copy-on-write share of the pixels. Formats without a platform form are
    // converted to premultiplied RGBA. The size in points follows the image's resolution (72 dpi:
    // one point per pixel).
    explicit BitmapImageRep(const QImage &image);

    // The designated initialiser: allocates zeroed memory. bytesPerRow 0 and bitsPerPixel 0 are
    // computed. Nil when the geometry is not one we can hold (samples must be 8 or 16 bits,
    // dimensions positive and bounded, rows long enough for the pixels).
    static BitmapImageRep create(int pixelsWide, int pixelsHigh, int bitsPerSample, int samplesPerPixel, bool hasAlpha,
                                 bool isPlanar, const QString &colorSpaceName, int bitmapFormat = 0,
                                 int bytesPerRow = 0, int bitsPerPixel = 0);
    // The same over memory that is not copied: one pointer per plane into a block that `owner` keeps
    // alive as long as the bitmap (or any QImage made from it) lives.
    static BitmapImageRep createWithPlanes(const std::vector<unsigned char *> &planes,
                                           std::shared_ptr<const void> owner, int pixelsWide, int pixelsHigh,
                                           int bitsPerSample, int samplesPerPixel, bool hasAlpha, bool isPlanar,
                                           const QString &colorSpaceName, int bitmapFormat, int bytesPerRow,
                                           int bitsPerPixel);

    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool isSameObject(const BitmapImageRep &other) const { return d == other.d; }
    BitmapImageRep copy() const;

    int pixelsWide() const;
    int pixelsHigh() const;
    int bitsPerSample() const;
    int samplesPerPixel() const;
    int bitsPerPixel() const;
    int bytesPerRow() const;
    // The distance of rows in memory: bytesPerRow, except for 32-bit pixels whose declared row length
    // is not a whole number of words, which are kept aligned.
    int rowStride() const;
    int bytesPerPlane() const;
    int numberOfPlanes() const;
    int bitmapFormat() const;
    bool hasAlpha() const;
    bool isPlanar() const;
    QString colorSpaceName() const;

    QSizeF size() const;
    void setSize(const QSizeF &size);

    // Plane memory (plane 0 for meshed bitmaps). Rows are bytesPerRow apart.
    unsigned char *bitmapData() const;
    std::vector<unsigned char *> planes() const;

    // The pixels for drawing: row 0 is the top row. Shares memory with the bitmap where its form
    // allows (it keeps that memory alive), otherwise a converted copy.
    QImage image() const;
    // One pixel, (x, y) from the top-left corner; premultiplied values are returned unpremultiplied.
    QColor colorAt(int x, int y) const;

    // A context drawing into this bitmap (y up unless flipped). Only meshed 8-bit RGBA bitmaps can be
    // drawn into; the others answer nullptr.
    std::unique_ptr<GraphicsContext> makeGraphicsContext(bool flipped = false) const;

private:
    struct Data;
    explicit BitmapImageRep(std::shared_ptr<Data> data)
        : d(std::move(data))
    { }
    static BitmapImageRep make(std::shared_ptr<const void> owner, std::vector<unsigned char *> planes, int w, int h,
                               int bps, int spp, bool alpha, bool planar, const QString &space, int format, int bpr,
                               int bpp);
    QImage convertedImage() const;

    std::shared_ptr<Data> d;
};

} // namespace platform
