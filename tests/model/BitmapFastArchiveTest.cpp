#include "PictureFixtures.h"

#include <BitmapContext.h>
#include <BitmapFastArchive.h>

#include <gtest/gtest.h>

#include <QtEndian>

#include <cstring>

using platform::BitmapImageRep;

namespace {

int frees = 0;

void countingFree(void *block)
{
    ++frees;
    std::free(block);
}

qint32 headerInt(const QByteArray &data, int offset)
{
    return qFromBigEndian<qint32>(data.constData() + offset);
}

QString headerSpace(const QByteArray &data)
{
    return QString::fromUtf8(data.constData() + 38);
}

BitmapImageRep filled(BitmapImageRep rep)
{
    for (unsigned char *plane : rep.planes())
        for (int i = 0; i < rep.rowStride() * rep.pixelsHigh(); ++i)
            plane[i] = static_cast<unsigned char>(i * 7 + 3);
    return rep;
}

bool samePixels(const BitmapImageRep &a, const BitmapImageRep &b)
{
    const int rowBytes = a.isPlanar() ? a.pixelsWide() * a.bitsPerSample() / 8 : a.pixelsWide() * a.bitsPerPixel() / 8;
    for (int p = 0; p < a.numberOfPlanes(); ++p)
        for (int y = 0; y < a.pixelsHigh(); ++y)
            if (std::memcmp(a.planes()[p] + y * a.rowStride(), b.planes()[p] + y * b.rowStride(), size_t(rowBytes))
                != 0)
                return false;
    return true;
}

} // namespace

TEST(BitmapFastArchive, RoundTripsWithTheExactLayout)
{
    struct Case
    {
        const char *name;
        BitmapImageRep bitmap;
        qsizetype size;
        int bitsPerPixel, bytesPerRow;
        QString space;
    } cases[] = {
        {"rgba 48x36",
         filled(BitmapImageRep::create(48, 36, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace)), 7000, 32,
         192, BitmapImageRep::CalibratedRGBColorSpace},
        {"grey naming rgb",
         filled(BitmapImageRep::create(5, 4, 8, 1, false, false, BitmapImageRep::DeviceRGBColorSpace)), 88 + 20, 8, 5,
         BitmapImageRep::CalibratedWhiteColorSpace},
        {"rgb 24", filled(BitmapImageRep::create(7, 3, 8, 3, false, false, BitmapImageRep::CalibratedRGBColorSpace)),
         88 + 63, 24, 21, BitmapImageRep::CalibratedRGBColorSpace},
        {"planar 3x8", filled(BitmapImageRep::create(6, 2, 8, 3, false, true, BitmapImageRep::DeviceRGBColorSpace)),
         88 + 36, 8, 6, BitmapImageRep::DeviceRGBColorSpace},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.bitmap) << c.name;
        const QByteArray data = fastArchiveData(c.bitmap);
        EXPECT_EQ(data.size(), c.size) << c.name;
        EXPECT_EQ(headerInt(data, 0), c.bitmap.pixelsWide());
        EXPECT_EQ(headerInt(data, 16), c.bitsPerPixel) << c.name;
        EXPECT_EQ(headerInt(data, 20), c.bytesPerRow) << c.name;
        EXPECT_EQ(headerSpace(data), c.space) << c.name;
        for (bool copy : {true, false}) {
            const BitmapImageRep back = initWithFastArchiveData(data, copy);
            ASSERT_TRUE(back) << c.name << copy;
            EXPECT_EQ(back.pixelsHigh(), c.bitmap.pixelsHigh());
            EXPECT_EQ(back.isPlanar(), c.bitmap.isPlanar());
            EXPECT_EQ(back.colorSpaceName(), c.space);
            EXPECT_TRUE(samePixels(back, c.bitmap)) << c.name << copy;
        }
    }
}

TEST(BitmapFastArchive, PaddedRowsAreWrittenUnpadded)
{
    // A 10.6-point off-screen bitmap declares 42 bytes per row for 40 bytes of pixels.
    const BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(10.6, 5.9));
    platform::GraphicsContext::currentContext()->drawImage(graphicstest::quadrants(10, 5), false, QRectF(0, 0, 10, 5),
                                                           QRectF(), platform::CompositingOperation::Copy, 1.0);
    endBitmapContext(bitmap);
    const QByteArray data = fastArchiveData(bitmap);
    EXPECT_EQ(headerInt(data, 20), 40);
    EXPECT_EQ(data.size(), 88 + 200);
    EXPECT_EQ(initWithFastArchiveData(data).image().convertToFormat(QImage::Format_RGBA8888_Premultiplied),
              graphicstest::quadrants(10, 5));
}

TEST(BitmapFastArchive, InvalidDataReadsAsNil)
{
    const QByteArray good = fastArchiveData(
        filled(BitmapImageRep::create(48, 36, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace)));
    auto withInt = [&](int offset, qint32 value) {
        QByteArray d = good;
        qToBigEndian(value, d.data() + offset);
        return d;
    };
    QByteArray noNul = good;
    std::memset(noNul.data() + 38, 'x', 48);
    const std::pair<const char *, QByteArray> cases[] = {
        {"truncated pixels", good.left(good.size() - 1)},
        {"short header", good.left(40)},
        {"empty", QByteArray()},
        {"huge width", withInt(0, 100000)},
        {"negative height", withInt(4, -36)},
        {"padded rows", withInt(20, 200)},
        {"zero samples", withInt(12, 0)},
        {"planes disagree", withInt(28, 2)},
        {"name without NUL", noNul},
    };
    for (const auto &[name, data] : cases)
        EXPECT_FALSE(initWithFastArchiveData(data)) << name;
}

TEST(BitmapFastArchive, BitmapReadWithoutCopyingKeepsTheBlockAlive)
{
    const QByteArray value = fastArchiveData(
        filled(BitmapImageRep::create(8, 8, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace)));
    frees = 0;
    void *block = std::calloc(4096, 1);
    auto *bytes = static_cast<unsigned char *>(block) + 904;
    std::memcpy(bytes, value.constData(), size_t(value.size()));
    BitmapImageRep bitmap;
    {
        const NSData_FreePointer data
            = NSData_FreePointer::dataWithBytesNoCopy(bytes, value.size(), block, countingFree);
        EXPECT_EQ(data.length(), value.size());
        bitmap = initWithFastArchiveData(data, false);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap.bitmapData(), bytes + 88);
    }
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(bitmap.bitmapData()[5], static_cast<unsigned char>(5 * 7 + 3));
    bitmap = BitmapImageRep();
    EXPECT_EQ(frees, 1);
}

TEST(DataFreePointer, SliceOfABlockFreesTheBlockOnce)
{
    frees = 0;
    void *block = std::calloc(4096, 1);
    {
        const NSData_FreePointer data
            = NSData_FreePointer::dataWithBytesNoCopy(static_cast<char *>(block) + 904, 100, block, countingFree);
        const NSData_FreePointer copy = data;
        EXPECT_EQ(copy.length(), 100);
    }
    EXPECT_EQ(frees, 1);
}
