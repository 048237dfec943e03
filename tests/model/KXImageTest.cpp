/*
 * Checks that an image built from a bitmap measures one point per pixel at 72 and at 300 dpi, and
 * that handles to one image share the parent identifier while a copy has its own.
 */
#include "PictureFixtures.h"

#include <KXImage.h>

#include <gtest/gtest.h>

TEST(KXImage, ImageWithRepIsOnePointPerPixelWhateverTheResolution)
{
    for (int dpi : {72, 300}) {
        QImage pixels = graphicstest::quadrants(100, 50);
        pixels.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        pixels.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
        const KXImage image = KXImage::imageWithRep(platform::BitmapImageRep(pixels));
        EXPECT_EQ(image.size(), QSizeF(100, 50)) << dpi;
        EXPECT_FALSE(image.parentId().has_value());
    }
}

TEST(KXImage, ParentIdentifierIsSharedByHandlesAndCopiedByCopy)
{
    KXImage image(std::optional<double>(12));
    const KXImage sameImage = image;
    KXImage copy = image.copy();
    EXPECT_EQ(copy.parentId(), 12);
    copy.setParentId(13);
    EXPECT_EQ(image.parentId(), 12);
    // sameImage was made before this change and still sees 14.
    image.setParentId(14);
    EXPECT_EQ(sameImage.parentId(), 14);
    EXPECT_FALSE(KXImage(std::optional<double>()).parentId().has_value());
}
