#include "DngFixtures.h"
#include "PictureFixtures.h"

#include <ImageSource.h>
#include <RawDecoder.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

using namespace platform;
using namespace graphicstest;

namespace {

// A 120 x 80 linear DNG of the quadrant picture; with a preview, the preview (60 x 40) shows the quadrants
// mirrored left to right, so a thumbnail tells which of the two it came from.
QByteArray quadrantDng(int orientation, bool withPreview)
{
    dngfixture::Dng dng;
    dng.picture = quadrants(120, 80);
    dng.orientation = orientation;
    if (withPreview) {
        dng.previewJpeg = encode(quadrants(60, 40).mirrored(true, false), "jpeg");
        dng.previewSize = QSize(60, 40);
    }
    return dngfixture::write(dng);
}

} // namespace

TEST(RawPicture, ALinearDngReadsWithItsSizeOrientationAndDate)
{
    const QString path = writeFile(testsupport::makeTempDir(), "turned.dng", quadrantDng(6, false));
    QString error;
    const ImageSource source = ImageSource::createWithPath(path, &error);
    ASSERT_FALSE(source.isNull()) << qPrintable(error);
    EXPECT_EQ(source.typeIdentifier(), "com.adobe.raw-image");
    EXPECT_EQ(source.pixelSize(), QSize(120, 80));
    const QVariantMap p = source.properties();
    EXPECT_EQ(p.value("PixelWidth").toInt(), 120);
    EXPECT_EQ(p.value("PixelHeight").toInt(), 80);
    EXPECT_EQ(p.value("Orientation").toInt(), 6);
    EXPECT_EQ(p.value("{Exif}").toMap().value("DateTimeOriginal").toString(), "2007:06:30 14:05:09");

    // Full decode and a half-size decode: both turned a quarter clockwise, so the blue bottom-left
    // quadrant comes to the top-left.
    for (int maxSize : {0, 40}) {
        const QImage image = source.createThumbnail(maxSize, &error);
        ASSERT_FALSE(image.isNull()) << maxSize << ": " << qPrintable(error);
        EXPECT_EQ(image.size(), maxSize ? QSize(27, 40) : QSize(80, 120)) << maxSize;
        EXPECT_STREQ(colourName(image, 2, 2), "blue") << maxSize;
        EXPECT_STREQ(colourName(image, image.width() - 3, 2), "red") << maxSize;
        EXPECT_STREQ(colourName(image, image.width() - 3, image.height() - 3), "green") << maxSize;
    }
}

TEST(RawPicture, ThumbnailsComeFromTheEmbeddedPreviewWhenItIsLargeEnough)
{
    for (int orientation : {1, 8}) {
        const ImageSource source = ImageSource::createWithData(quadrantDng(orientation, true));
        ASSERT_FALSE(source.isNull());
        EXPECT_EQ(source.pixelSize(), QSize(120, 80));
        const QImage small = source.createThumbnail(48);
        const QImage large = source.createThumbnail(100); // more than the preview has: a full decode
        ASSERT_FALSE(small.isNull());
        ASSERT_FALSE(large.isNull());
        if (orientation == 1) {
            EXPECT_EQ(small.size(), QSize(48, 32));
            EXPECT_STREQ(colourName(small, 2, 2), "green"); // the mirrored preview
            EXPECT_EQ(large.size(), QSize(100, 67));
            EXPECT_STREQ(colourName(large, 2, 2), "red");
        } else {
            // Orientation 8 turns a quarter counter-clockwise: the top-right quadrant comes to the top-left,
            // for the preview as for the raw data.
            EXPECT_EQ(small.size(), QSize(32, 48));
            EXPECT_STREQ(colourName(small, 2, 2), "red");
            EXPECT_EQ(large.size(), QSize(67, 100));
            EXPECT_STREQ(colourName(large, 2, 2), "green");
        }
    }
}

// Hostile and mislabelled files end in a clear failure, never a crash or an unbounded allocation.
TEST(RawPicture, BadRawFilesFailWithAReason)
{
    const QByteArray dng = quadrantDng(1, false);
    dngfixture::Dng huge;
    huge.picture = quadrants(8, 8);
    huge.declaredSize = QSize(60000, 60000);
    const QString folder = testsupport::makeTempDir();
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"truncated.dng", dng.left(dng.size() / 2)},
        {"header-only.dng", dng.left(64)},
        {"huge.dng", dngfixture::write(huge)},
        {"letter.nef", QByteArray("This is a letter, not a picture.\n").repeated(10)},
        {"zeros.cr2", QByteArray(4096, '\0')},
    };
    for (const auto &c : cases) {
        QString error;
        const ImageSource source = ImageSource::createWithPath(writeFile(folder, c.name, c.data), &error);
        const QImage image = source.createThumbnail(48, &error);
        EXPECT_TRUE(image.isNull()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // A JPEG named like a raw file is read as the JPEG it is.
    const ImageSource jpeg = ImageSource::createWithPath(writeFile(folder, "really.nef", taggedJpeg(1)));
    EXPECT_EQ(jpeg.typeIdentifier(), "public.jpeg");
    EXPECT_EQ(jpeg.createThumbnail(20).size(), QSize(20, 15));
}

TEST(RawPicture, RawExtensionsAreAmongThePictureTypes)
{
    const QStringList types = ImageSource::pictureFileExtensions();
    for (const char *extension : {"dng", "cr2", "cr3", "nef", "arw", "raf", "orf", "rw2", "pef", "jpeg", "png"})
        EXPECT_TRUE(types.contains(extension)) << extension;
    EXPECT_FALSE(types.contains("svg"));
}
