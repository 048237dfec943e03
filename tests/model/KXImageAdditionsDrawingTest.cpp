#include "PictureFixtures.h"

#include <GraphicsContext.h>
#include <GraphicsContextTransformRect.h>
#include <KXImageAdditions.h>

#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace platform;
using graphicstest::colourName;
using graphicstest::quadrants;

namespace {

class SpyOverlayCache : public KXOverlayImageCache
{
public:
    Image overlayImageForSize(int width) const override
    {
        const auto it = images.find(width);
        return it == images.end() ? Image() : it->second;
    }
    void setOverlayImageForSize(const Image &image, int width) override
    {
        images[width] = image;
        ++stores;
    }
    std::map<int, Image> images;
    int stores = 0;
};

QImage draw(int w, int h, bool flipped, const std::function<void()> &body)
{
    return graphicstest::render(w, h, flipped, [&](GraphicsContext &) { body(); });
}

} // namespace

TEST(TagDrawing, OpaqueFramesAreComposedOncePerLookAndSize)
{
    SpyOverlayCache cache;
    setTagOverlayImageCache(&cache);
    const Image face = Image::fromQImage(quadrants(60, 60));
    draw(80, 80, true, [&] { drawTagInRect(face, QRectF(10, 10, 60, 60), false, false, false, true); });
    ASSERT_EQ(cache.stores, 1);
    EXPECT_EQ(cache.images.begin()->first, 66);
    EXPECT_EQ(cache.images.begin()->second.size(), QSizeF(66, 66));
    // The selected look and a frame one point taller than wide (an icon centred on half points) are kept
    // apart from the square frames, under keys that no width takes.
    for (int round = 0; round < 2; ++round) {
        draw(80, 80, true, [&] { drawTagInRect(face, QRectF(10, 10, 60, 60), false, false, false, true); });
        draw(80, 80, true, [&] { drawTagInRect(face, QRectF(10, 10, 60, 60), true, false, false, true); });
        draw(80, 80, true, [&] { drawTagInRect(face, QRectF(10, 10, 60, 61), false, false, false, true); });
    }
    EXPECT_EQ(cache.stores, 3);
    for (const auto &[key, image] : cache.images)
        EXPECT_TRUE(key == 66 || key < 0) << key;
    EXPECT_TRUE(std::any_of(cache.images.begin(), cache.images.end(),
                            [](const auto &entry) { return entry.second.size() == QSizeF(66, 67); }));
    // A translucent drag image composes its own frame and leaves the shared ones alone.
    draw(80, 80, true, [&] { drawTagInRect(face, QRectF(10, 10, 60, 60), false, false, false, true, 0.75f); });
    EXPECT_EQ(cache.stores, 3);
    setTagOverlayImageCache(nullptr);
}

TEST(TagDrawing, FrameSurroundsTheClippedThumbnail)
{
    const Image face = Image::fromQImage(quadrants(60, 60));
    const QImage out
        = draw(80, 80, true, [&] { drawTagInRect(face, QRectF(10, 10, 60, 60), false, true, false, true); });
    // flipImage shows the thumbnail upright in the flipped view; the frame sits in the 3-point band.
    EXPECT_STREQ(colourName(out, 20, 20), "red");
    EXPECT_STREQ(colourName(out, 60, 60), "yellow");
    EXPECT_GT(out.pixelColor(8, 40).alpha(), 100);
    EXPECT_EQ(out.pixelColor(2, 40).alpha(), 0);
    // The rounded clip leaves the corner of the destination empty of picture.
    EXPECT_STRNE(colourName(out, 10, 10), "red");
}

TEST(TagDrawing, KeptPicturesLookAsPicturesDrawnInTheirClip)
{
    // Frames that draw nothing, so that the picture shows alone.
    SpyOverlayCache cache;
    for (int side : {66, 103})
        cache.images[side] = Image::fromQImage([&] {
            QImage clear(side, side, QImage::Format_ARGB32_Premultiplied);
            clear.fill(Qt::transparent);
            return clear;
        }());
    setTagOverlayImageCache(&cache);
    // Scaled down smoothly into more than 96 rows, and unscaled; upright and flipped; over a background.
    const Image face = Image::fromQImage(quadrants(150, 150));
    for (const QRectF destination : {QRectF(7, 9, 97, 97), QRectF(10, 10, 60, 60)})
        for (bool flipImage : {false, true})
            for (int round = 0; round < 2; ++round) { // made, then taken from those kept
                auto drawing = [&](bool kept) {
                    return draw(120, 120, true, [&] {
                        GraphicsContext &context = *GraphicsContext::currentContext();
                        context.setFillColor(QColor(38, 38, 38));
                        context.fillRect(QRectF(0, 0, 120, 120));
                        context.setImageInterpolation(ImageInterpolation::High);
                        context.setShouldAntialias(true);
                        if (kept) {
                            drawTagInRect(face, destination, false, flipImage, false, true);
                            return;
                        }
                        QPainterPath clip;
                        clip.addRoundedRect(destination, KXRoundRectRadius, KXRoundRectRadius);
                        context.saveState();
                        context.clipToPath(clip);
                        if (flipImage)
                            flipRect(destination);
                        face.drawInRect(destination, QRectF(), CompositingOperation::SourceOver, 1.0);
                        if (flipImage)
                            unflipRect();
                        context.restoreState();
                    });
                };
                const QImage kept = drawing(true), inPlace = drawing(false);
                int worst = 0;
                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 120; ++x) {
                        const QColor a = kept.pixelColor(x, y), b = inPlace.pixelColor(x, y);
                        worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                          std::abs(a.blue() - b.blue())});
                    }
                // The rounded corners' edge pixels may round one step apart; nothing else differs.
                EXPECT_LE(worst, 1) << destination.width() << " " << flipImage << " " << round;
                EXPECT_STREQ(colourName(kept, int(destination.center().x()) - 10, int(destination.center().y()) - 10),
                             flipImage ? "red" : "blue");
            }
    setTagOverlayImageCache(nullptr);
}

TEST(TagDrawing, MissingPhotoGetsTheNotFoundOverlayUpright)
{
    const Image face = Image::fromQImage(quadrants(100, 100));
    // Views that are flipped ask for the thumbnail to be flipped; unflipped ones do not.
    for (bool flipImage : {false, true}) {
        const QImage out = draw(120, 120, flipImage,
                                [&] { drawTagInRect(face, QRectF(10, 10, 100, 100), false, flipImage, false, false); });
        // The band of the overlay lies along the bottom of the cell as seen in both.
        EXPECT_LT(out.pixelColor(14, 105).red(), out.pixelColor(14, 90).red() - 15) << flipImage;
        EXPECT_GT(out.pixelColor(14, 105).alpha(), 200) << flipImage;
    }
}

TEST(FramedImage, RotationFollowsTheImagesFlipAndOutlinesFollowRounding)
{
    Image picture = Image::fromQImage(quadrants(40, 40));
    for (bool flipped : {false, true}) {
        picture.setFlipped(flipped);
        const QImage out = draw(40, 40, false, [&] {
            drawInRect(picture, QRectF(0, 0, 40, 40), QRectF(), CompositingOperation::SourceOver, 1.0f, 90, false,
                       false, Shadow(), false, 0, QColor());
        });
        // Unflipped: turned by -90 (a quarter clockwise), blue comes to the top-left. A flipped image
        // drawn upside down in this context and turned by +90 shows yellow there.
        EXPECT_STREQ(colourName(out, 3, 3), flipped ? "yellow" : "blue") << flipped;
    }
    picture.setFlipped(false);
    for (bool rounded : {false, true}) {
        const QImage out = draw(60, 60, true, [&] {
            drawInRect(picture, QRectF(10, 10, 40, 40), QRectF(), CompositingOperation::SourceOver, 1.0f, 0, rounded,
                       true, Shadow {Qt::black, QSizeF(3, -3), 0}, true, 2, Qt::green);
        });
        // A plain frame has its corner; a rounded one does not.
        EXPECT_EQ(QString(colourName(out, 10, 10)) == "green", !rounded) << rounded;
        EXPECT_STREQ(colourName(out, 30, 10), "green");
        // The shadow falls right and below.
        EXPECT_STREQ(colourName(out, 51, 40), "black") << rounded;
    }
}
