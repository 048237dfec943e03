#include "GraphicsTestSupport.h"

#include <Bundle.h>
#include <CoreImage.h>
#include <Image.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

using namespace platform;
using graphicstest::colourName;
using graphicstest::quadrants;
using graphicstest::render;

TEST(Image, NamedImagesComeFromTheBundleOnceWhateverTheExtension)
{
    const Image first = Image::imageNamed("queued");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.isSameObject(Image::imageNamed("queued")));
    EXPECT_TRUE(first.isSameObject(Image::imageNamed("queued")));
    EXPECT_FALSE(Image::imageNamed("no_such_artwork"));
    Image mine = Image::fromQImage(quadrants(4, 4));
    EXPECT_FALSE(mine.setName("queued")); // taken
    EXPECT_TRUE(mine.setName("test_quadrants"));
    EXPECT_TRUE(Image::imageNamed("test_quadrants").isSameObject(mine));
}

TEST(Image, ResolutionGivesThePointSize)
{
    for (int dpi : {72, 144}) {
        QImage pixels = quadrants(100, 50);
        pixels.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        pixels.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        const Image image = Image::fromQImage(pixels);
        EXPECT_NEAR(image.size().width(), 100.0 * 72 / dpi, 0.1) << dpi;
        EXPECT_EQ(image.bestRepresentation().pixelsWide(), 100);
    }
}

TEST(Image, LockFocusDrawsYUpOrFlippedWithTheImage)
{
    for (bool flipped : {false, true}) {
        Image image(QSizeF(10, 10));
        image.setFlipped(flipped);
        image.lockFocus();
        GraphicsContext::currentContext()->setFillColor(Qt::red);
        GraphicsContext::currentContext()->fillRect(QRectF(0, 0, 10, 3));
        image.unlockFocus();
        EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
        const QImage pixels = image.toQImage();
        EXPECT_STREQ(colourName(pixels, 5, flipped ? 1 : 8), "red") << flipped;
        // Drawn back into a context of its own kind, it shows as it was drawn.
        const QImage out = render(10, 10, flipped, [&](GraphicsContext &) { image.drawAtPoint(QPointF(0, 0)); });
        EXPECT_STREQ(colourName(out, 5, flipped ? 1 : 8), "red") << flipped;
    }
}

TEST(Image, LazyFileImageReadsOnFirstUse)
{
    const QString path = testsupport::makeTempDir() + "/q.png";
    ASSERT_TRUE(quadrants(6, 4).save(path));
    const Image image = Image::imageByReferencingFile(path);
    EXPECT_EQ(image.size(), QSizeF(6, 4));
    EXPECT_STREQ(colourName(image.toQImage(), 0, 0), "red");
    EXPECT_FALSE(Image::imageByReferencingFile(path + ".missing").isValid());
}

TEST(BitmapImageRep, GeometryOfDesignatedBitmaps)
{
    const BitmapImageRep rgba
        = BitmapImageRep::create(10, 5, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace, 0, 42, 32);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba.bytesPerRow(), 42);
    EXPECT_EQ(rgba.bitsPerPixel(), 32);
    EXPECT_EQ(rgba.numberOfPlanes(), 1);
    const BitmapImageRep planar = BitmapImageRep::create(4, 3, 8, 3, false, true, BitmapImageRep::DeviceRGBColorSpace);
    EXPECT_EQ(planar.numberOfPlanes(), 3);
    EXPECT_EQ(planar.bytesPerRow(), 4);
    // Geometry we cannot hold gives nil.
    EXPECT_FALSE(BitmapImageRep::create(0, 5, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace));
    EXPECT_FALSE(BitmapImageRep::create(5, 5, 7, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace));
    EXPECT_FALSE(BitmapImageRep::create(5, 5, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace, 0, 12));
}

TEST(BitmapImageRep, GreyAndAlphaFirstBitmapsDrawAsTheirColours)
{
    BitmapImageRep grey = BitmapImageRep::create(2, 1, 8, 2, true, false, BitmapImageRep::CalibratedWhiteColorSpace);
    unsigned char *g = grey.bitmapData();
    g[0] = 255, g[1] = 255, g[2] = 0, g[3] = 255; // white, black
    EXPECT_EQ(grey.colorAt(0, 0), QColor(Qt::white));
    EXPECT_EQ(grey.colorAt(1, 0), QColor(Qt::black));
    BitmapImageRep argb = BitmapImageRep::create(1, 1, 8, 4, true, false, BitmapImageRep::CalibratedRGBColorSpace,
                                                 BitmapImageRep::AlphaFirstBitmapFormat);
    unsigned char *a = argb.bitmapData();
    a[0] = 255, a[1] = 0, a[2] = 0, a[3] = 255; // opaque blue
    EXPECT_EQ(argb.colorAt(0, 0), QColor(Qt::blue));
}

TEST(CoreImage, FiltersWorkOnBitmapsAndGradientsAreGenerated)
{
    QImage red(2, 2, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    CIFilter mono = CIFilter::filterWithName("CIColorMonochrome");
    ASSERT_FALSE(mono.isNull());
    mono.setValue(QVariant::fromValue(CIImage::imageWithQImage(red)), "inputImage");
    mono.setValue(QColor(Qt::white), "inputColor");
    mono.setValue(1.0, "inputIntensity");
    const QColor grey = mono.outputImage().render().pixelColor(0, 0);
    EXPECT_EQ(grey.red(), grey.blue());
    EXPECT_NEAR(grey.red(), 54, 2); // red's luminance

    CIFilter controls = CIFilter::filterWithName("CIColorControls");
    controls.setDefaults();
    controls.setValue(QVariant::fromValue(CIImage::imageWithQImage(red)), "inputImage");
    controls.setValue(0.0, "inputSaturation");
    const QColor flat = controls.outputImage().render().pixelColor(1, 1);
    EXPECT_EQ(flat.red(), flat.green());

    CIFilter gradient = CIFilter::filterWithName("CILinearGradient");
    gradient.setValue(QPointF(0, 0), "inputPoint0");
    gradient.setValue(QPointF(0, 100), "inputPoint1");
    gradient.setValue(QColor(Qt::red), "inputColor0");
    gradient.setValue(QColor(Qt::blue), "inputColor1");
    const QImage strip = gradient.outputImage().render(QRectF(0, 0, 4, 100));
    // y-up: point 0 at the bottom row.
    EXPECT_STREQ(colourName(strip, 1, 99), "red");
    EXPECT_STREQ(colourName(strip, 1, 0), "blue");
    EXPECT_TRUE(CIFilter::filterWithName("CIBloom").isNull());
}
