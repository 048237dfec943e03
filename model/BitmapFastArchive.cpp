/*
 * Turns a bitmap into one flat byte block, a fixed header followed by unpadded pixel rows, and
 * back. Writing fills in a missing pixel size, then copies row by row. Reading passes through
 * parseHeader first, and the pixel pointers are formed only after it has accepted the geometry and
 * the length. The bitmap read back either points into the given data and holds its owner, or gets
 * its own copy.
 */
#include "BitmapFastArchive.h"

#include <QtEndian>

#include <cstring>

using platform::BitmapImageRep;

namespace {

constexpr int ColorSpaceOffset = 38;
constexpr int ColorSpaceBytes = 48;
// The cap on the sides keeps the size products in parseHeader within qint64: 65535 x 65535 times
// at most 2^28 bytes per pixel stays below 2^60. The total is then held to 2^28 bytes (256 MiB).
constexpr qint64 MaxSide = 65535;
constexpr qint64 MaxPixelBytes = qint64(1) << 28;

struct Header
{
    qint32 pixelsWide, pixelsHigh, bitsPerSample, samplesPerPixel, bitsPerPixel, bytesPerRow, bytesPerPlane,
        numberOfPlanes, bitmapFormat;
    quint8 hasAlpha, isPlanar;
    QString colorSpace;
};

void putInt(QByteArray &out, int offset, qint32 value)
{
    qToBigEndian(value, out.data() + offset);
}

qint32 getInt(const unsigned char *p, int offset)
{
    return qFromBigEndian<qint32>(p + offset);
}

bool isRGBOrCMYK(const QString &name)
{
    return name == BitmapImageRep::CalibratedRGBColorSpace || name == BitmapImageRep::DeviceRGBColorSpace
        || name == BitmapImageRep::DeviceCMYKColorSpace;
}

// The header checked against everything the pixels will be read with.
bool parseHeader(const unsigned char *p, qsizetype length, Header &h, qint64 *pixelBytes)
{
    // Must come before the reads at fixed offsets below, which reach up to byte 85.
    if (length < FastArchiveHeaderSize)
        return false;
    h.pixelsWide = getInt(p, 0);
    h.pixelsHigh = getInt(p, 4);
    h.bitsPerSample = getInt(p, 8);
    h.samplesPerPixel = getInt(p, 12);
    h.bitsPerPixel = getInt(p, 16);
    h.bytesPerRow = getInt(p, 20);
    h.bytesPerPlane = getInt(p, 24);
    h.numberOfPlanes = getInt(p, 28);
    h.bitmapFormat = getInt(p, 32);
    h.hasAlpha = p[36];
    h.isPlanar = p[37];
    // The NUL has to lie inside the 48 bytes, because fromUtf8 below is given no length and reads
    // on until it meets one.
    const void *nul = std::memchr(p + ColorSpaceOffset, 0, ColorSpaceBytes);
    if (!nul)
        return false;
    h.colorSpace = QString::fromUtf8(reinterpret_cast<const char *>(p + ColorSpaceOffset));
    const qint64 w = h.pixelsWide, ht = h.pixelsHigh;
    if (w <= 0 || ht <= 0 || w > MaxSide || ht > MaxSide || h.hasAlpha > 1 || h.isPlanar > 1)
        return false;
    if ((h.bitsPerSample != 8 && h.bitsPerSample != 16) || h.samplesPerPixel < 1 || h.samplesPerPixel > 5)
        return false;
    // Only the three lowest flag bits may be set, and of these the floating-point one is refused
    // as well.
    if ((h.bitmapFormat & ~7) != 0 || (h.bitmapFormat & BitmapImageRep::FloatingPointSamplesBitmapFormat))
        return false;
    if (h.isPlanar) {
        // A plane holds one sample per pixel, so a row of 100 pixels at 16 bits must announce
        // exactly 200 bytes.
        if (h.numberOfPlanes != h.samplesPerPixel || h.bitsPerPixel != h.bitsPerSample
            || h.bytesPerRow != w * h.bitsPerSample / 8)
            return false;
        *pixelBytes = qint64(h.numberOfPlanes) * w * ht * (h.bitsPerSample / 8);
    } else {
        // Interleaved pixels may be wider than their samples need: three 8-bit samples in 32 bits
        // pass, and 100 such pixels need 400 bytes per row. Fewer bits than the samples take are
        // refused.
        if (h.numberOfPlanes != 1 || h.bitsPerPixel % 8 != 0 || h.bitsPerPixel < h.bitsPerSample * h.samplesPerPixel
            || h.bytesPerRow != w * h.bitsPerPixel / 8)
            return false;
        *pixelBytes = w * ht * (h.bitsPerPixel / 8);
    }
    // Bytes after the last pixel are tolerated; only too few are refused.
    return *pixelBytes <= MaxPixelBytes && length >= FastArchiveHeaderSize + *pixelBytes;
}

} // namespace

QByteArray fastArchiveData(const BitmapImageRep &bitmap)
{
    if (!bitmap)
        return QByteArray();
    const int w = bitmap.pixelsWide(), h = bitmap.pixelsHigh();
    const int bps = bitmap.bitsPerSample(), spp = bitmap.samplesPerPixel();
    int bpp = bitmap.bitsPerPixel();
    int bpr = bitmap.bytesPerRow();
    if (bps == 0)
        throw FastArchiveAssertion("fastArchiveData failed (1)");
    if (spp == 0)
        throw FastArchiveAssertion("fastArchiveData failed (2)");
    // A bitmap may report 0 for bits per pixel or bytes per row. With both 0, 4 samples of 8 bits
    // give 32 bits per pixel; with only the row known, 400 bytes over 100 pixels give 4 bytes, so
    // again 32 bits.
    if (bpp == 0 && bpr == 0) {
        bpp = bps * spp;
        if (bpp % 8 == 0)
            bpr = bpp / 8 * w;
    } else if (bpp == 0) {
        if (w != 0 && bpr % w == 0)
            bpp = bpr / w * 8;
    } else if (bpr == 0 && bpp % 8 == 0) {
        bpr = bpp / 8 * w;
    }
    const bool planar = bitmap.isPlanar();
    // Rows go out unpadded, whatever the bitmap's own row length, so that the header's row length
    // describes the bytes that follow it.
    const int rowBytes = planar ? w * bps / 8 : w * bpp / 8;
    const int planes = bitmap.numberOfPlanes();
    QString space = bitmap.colorSpaceName();
    // One or two samples per pixel cannot be RGB or CMYK, so such a name is replaced by the white
    // one.
    if ((spp == 1 || spp == 2) && isRGBOrCMYK(space))
        space = BitmapImageRep::CalibratedWhiteColorSpace;

    // The zero fill also supplies the padding bytes and the NUL after the colour space name.
    QByteArray out(FastArchiveHeaderSize, '\0');
    putInt(out, 0, w);
    putInt(out, 4, h);
    putInt(out, 8, bps);
    putInt(out, 12, spp);
    putInt(out, 16, bpp);
    putInt(out, 20, rowBytes);
    putInt(out, 24, rowBytes * h);
    putInt(out, 28, planes);
    putInt(out, 32, bitmap.bitmapFormat());
    out[36] = char(bitmap.hasAlpha() ? 1 : 0);
    out[37] = char(planar ? 1 : 0);
    // Cut to 47 bytes, so that at least one zero of the 48-byte field remains; parseHeader refuses
    // a name without it.
    QByteArray name = space.toUtf8().left(ColorSpaceBytes - 1);
    std::memcpy(out.data() + ColorSpaceOffset, name.constData(), size_t(name.size()));

    const int stride = bitmap.rowStride();
    const std::vector<unsigned char *> data = bitmap.planes();
    out.reserve(FastArchiveHeaderSize + qsizetype(rowBytes) * h * planes);
    // Steps by the bitmap's stride but takes only rowBytes from each row: 10 pixels of 24 bits in
    // a 32-byte stride yield 30 bytes, and the 2 of padding are dropped.
    for (int p = 0; p < planes && p < int(data.size()); ++p)
        for (int y = 0; y < h; ++y)
            out.append(reinterpret_cast<const char *>(data[p] + qint64(y) * stride), rowBytes);
    return out;
}

BitmapImageRep initWithFastArchiveData(const NSData_FreePointer &data, bool copyData)
{
    Header h;
    qint64 pixelBytes = 0;
    if (!data.bytes() || !parseHeader(data.bytes(), data.length(), h, &pixelBytes))
        return BitmapImageRep();
    // The header length of 88 is a multiple of 4, so the pixels are aligned exactly when the data
    // itself starts on a 4-byte boundary.
    const unsigned char *pixels = data.bytes() + FastArchiveHeaderSize;
    // Planes lie one after another: three 8-bit planes of 100 x 50 make 15000 bytes, so plane i
    // starts at i x 5000.
    const qint64 planeBytes = h.isPlanar ? pixelBytes / h.numberOfPlanes : pixelBytes;
    // Pixels that do not start on a 4-byte boundary are copied, so they can be drawn from directly.
    const bool copy = copyData || reinterpret_cast<quintptr>(pixels) % 4 != 0 || !data.owner();
    // Sharing needs an owner to hand to the bitmap, or the planes could outlive their bytes. The
    // const_cast only meets the plane type; writing through such a bitmap would change the
    // archive's bytes.
    if (!copy) {
        std::vector<unsigned char *> planes;
        for (int i = 0; i < h.numberOfPlanes; ++i)
            planes.push_back(const_cast<unsigned char *>(pixels + i * planeBytes));
        return BitmapImageRep::createWithPlanes(planes, data.owner(), h.pixelsWide, h.pixelsHigh, h.bitsPerSample,
                                                h.samplesPerPixel, h.hasAlpha, h.isPlanar, h.colorSpace, h.bitmapFormat,
                                                h.bytesPerRow, h.bitsPerPixel);
    }
    BitmapImageRep bitmap
        = BitmapImageRep::create(h.pixelsWide, h.pixelsHigh, h.bitsPerSample, h.samplesPerPixel, h.hasAlpha, h.isPlanar,
                                 h.colorSpace, h.bitmapFormat, h.bytesPerRow, h.bitsPerPixel);
    if (!bitmap)
        return bitmap;
    const std::vector<unsigned char *> planes = bitmap.planes();
    const int stride = bitmap.rowStride();
    // Copied row by row because the new bitmap's stride may differ from the archive's row length,
    // which has no padding.
    for (int i = 0; i < h.numberOfPlanes; ++i)
        for (int y = 0; y < h.pixelsHigh; ++y)
            std::memcpy(planes[i] + qint64(y) * stride, pixels + i * planeBytes + qint64(y) * h.bytesPerRow,
                        size_t(h.bytesPerRow));
    return bitmap;
}

BitmapImageRep initWithFastArchiveData(const QByteArray &data, bool copyData)
{
    return initWithFastArchiveData(NSData_FreePointer::fromByteArray(data), copyData);
}
