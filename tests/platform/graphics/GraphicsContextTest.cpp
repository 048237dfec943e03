/*
 * Renders small pictures and checks single pixels to pin down how a drawing context places,
 * blends, clips and shades what it draws. Many tests repeat the same drawing in a flipped and an
 * unflipped context, because the flip decides where y = 0 lies while text, shadows and gradients
 * must come out the same way on the device. Pixels are read in device terms, with row 0 at the
 * top.
 */
#include "GraphicsTestSupport.h"

#include <AttributedString.h>
#include <Image.h>

#include <gtest/gtest.h>

#include <QThread>

#include <string>

using namespace platform;
using graphicstest::colourName;
using graphicstest::render;

TEST(GraphicsContext, UserSpaceIsYUpUnlessFlipped)
{
    for (bool flipped : {false, true}) {
        // The rectangle is 5 high in a picture of 20. With y up it fills device rows 15 to 19, so
        // row 17 is inside; flipped it fills rows 0 to 4, so row 2 is.
        const QImage image = render(20, 20, flipped, [](GraphicsContext &c) {
            c.setFillColor(Qt::red);
            c.fillRect(QRectF(0, 0, 10, 5));
        });
        // (0, 0) is the bottom-left corner in y-up space and the top-left one when flipped.
        EXPECT_STREQ(colourName(image, 2, flipped ? 2 : 17), "red") << flipped;
        EXPECT_STREQ(colourName(image, 2, flipped ? 17 : 2), "clear") << flipped;
    }
}

TEST(GraphicsContext, ImagesFollowTheirOwnFlipNotTheContexts)
{
    const QImage pixels = graphicstest::quadrants(8, 8);
    struct Case
    {
        bool contextFlipped;
        bool imageFlipped;
        const char *topLeft; // on the device
    } cases[] = {{false, false, "red"}, {true, false, "blue"}, {true, true, "red"}, {false, true, "blue"}};
    // When the two flags agree the image stands upright with red at the top left. When they differ
    // it is turned upside down, which brings the blue of its lower left up there.
    for (const Case &k : cases) {
        const QImage image = render(8, 8, k.contextFlipped, [&](GraphicsContext &c) {
            c.drawImage(pixels, k.imageFlipped, QRectF(0, 0, 8, 8), QRectF(), CompositingOperation::SourceOver, 1.0);
        });
        EXPECT_STREQ(colourName(image, 1, 1), k.topLeft) << k.contextFlipped << k.imageFlipped;
        // Never mirrored left to right.
        EXPECT_STRNE(colourName(image, 6, 1), k.topLeft);
    }
}

TEST(GraphicsContext, ImageSourceRectangleIsInTheImagesPoints)
{
    // The lower-left quarter of an unflipped image is its blue quadrant (y up from the bottom).
    Image image = Image::fromQImage(graphicstest::quadrants(8, 8));
    for (bool flipped : {false, true}) {
        // The source rectangle stays (0, 0, 4, 4) while its meaning changes: unflipped it takes
        // the lower four pixel rows of the image, flipped the upper four.
        image.setFlipped(flipped);
        const QImage out = render(4, 4, false, [&](GraphicsContext &) {
            image.drawInRect(QRectF(0, 0, 4, 4), QRectF(0, 0, 4, 4), CompositingOperation::Copy, 1.0);
        });
        // A flipped image measures its source from the top: the same rectangle is its red quadrant,
        // and it lands upside down in the unflipped context, still red.
        EXPECT_STREQ(colourName(out, 2, 2), flipped ? "red" : "blue");
    }
}

TEST(GraphicsContext, TextIsUprightInFlippedAndUnflippedContexts)
{
    // "T": the row with the most ink is the bar at the top of the glyph.
    for (bool flipped : {false, true}) {
        const QImage image = render(60, 60, flipped, [](GraphicsContext &) {
            TextAttributes attributes;
            attributes.font = Font::boldSystemFontOfSize(40);
            AttributedString(QStringLiteral("T"), attributes).drawInRect(QRectF(5, 5, 50, 50));
        });
        // Finds the first and last rows with ink and the fullest one. -1 means no ink was seen,
        // and on a tie the upper row stays the densest because only a larger count replaces it.
        int top = -1, bottom = -1, densest = -1, best = 0;
        for (int y = 0; y < image.height(); ++y) {
            int ink = 0;
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixelColor(x, y).alpha() > 128;
            if (ink > 0) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
            if (ink > best) {
                best = ink;
                densest = y;
            }
        }
        ASSERT_GE(top, 0) << "no text drawn";
        // The bar must begin in the top quarter of the inked height; an upside-down T would have
        // it near the bottom.
        EXPECT_LT(densest - top, (bottom - top) / 4) << "flipped " << flipped;
    }
}

TEST(GraphicsContext, ShadowOffsetIsInDeviceSpace)
{
    // (4, -4) falls right and below on the device, whatever the flip or the transformation.
    for (bool flipped : {false, true}) {
        const QImage image = render(40, 40, flipped, [](GraphicsContext &c) {
            c.scale(1, -1); // the shadow ignores the current transformation
            c.translate(0, -40);
            c.setShadow(Shadow {QColor(0, 0, 255), QSizeF(4, -4), 0.0});
            c.setFillColor(Qt::red);
            // The transformation maps y to 40 - y, and the span from 15 to 25 is its own mirror in
            // a height of 40, so neither it nor the flip moves the rectangle. The shadow then
            // covers columns 14 to 23 and rows 19 to 28: (22, 27) is shadow alone, and (8, 13)
            // would be hit only if it fell up and to the left.
            c.fillRect(QRectF(10, 15, 10, 10)); // on the device at (10, 15) either way
        });
        EXPECT_STREQ(colourName(image, 15, 20), "red");
        EXPECT_STREQ(colourName(image, 22, 27), "blue") << flipped;
        EXPECT_STREQ(colourName(image, 8, 13), "clear") << flipped;
    }
}

TEST(GraphicsContext, BlurredShadowFadesOut)
{
    const QImage image = render(60, 30, false, [](GraphicsContext &c) {
        c.setShadow(Shadow {Qt::black, QSizeF(0, 0), 8.0});
        c.setFillColor(Qt::white);
        c.fillRect(QRectF(20, 10, 20, 10));
    });
    // The rectangle ends at x = 40 and the shadow has no offset, so what lies beyond is blur
    // alone. These pixels are 1 and 8 columns past the edge, at half height.
    const int near = image.pixelColor(41, 15).alpha();
    const int far = image.pixelColor(48, 15).alpha();
    EXPECT_GT(near, far);
    EXPECT_GT(near, 0);
}

TEST(GraphicsContext, CopyReplacesAndSourceOverBlendsWithTheFraction)
{
    QImage red(4, 4, QImage::Format_RGBA8888_Premultiplied);
    red.fill(Qt::red);
    for (CompositingOperation op : {CompositingOperation::Copy, CompositingOperation::SourceOver}) {
        const QImage image = render(4, 4, false, [&](GraphicsContext &c) {
            c.setFillColor(Qt::blue);
            c.fillRect(QRectF(0, 0, 4, 4));
            c.drawImage(red, false, QRectF(0, 0, 4, 4), QRectF(), op, 0.5);
        });
        const QColor pixel = image.pixelColor(2, 2);
        if (op == CompositingOperation::Copy) {
            // Copy writes the half-transparent red over the ground, alpha included: half of 255 is
            // about 128, and no blue is left.
            EXPECT_NEAR(pixel.alpha(), 128, 2);
            EXPECT_EQ(pixel.blue(), 0);
        } else {
            // Here half red is laid over opaque blue, so the pixel stays opaque and the two
            // colours share it about evenly. The tolerance of 2 covers rounding.
            EXPECT_EQ(pixel.alpha(), 255);
            EXPECT_NEAR(pixel.red(), 128, 2);
            EXPECT_NEAR(pixel.blue(), 127, 2);
        }
    }
}

TEST(GraphicsContext, GradientAtMinusNinetyRunsDownTheScreen)
{
    for (bool flipped : {false, true}) {
        const QImage image = render(10, 40, flipped, [](GraphicsContext &c) {
            c.drawLinearGradient(QRectF(0, 0, 10, 40), {{0.0, Qt::red}, {1.0, Qt::blue}}, -90);
        });
        // Rows 1 and 38 lie close to the two ends of the 40 rows, where the colours of the stops
        // are nearly pure.
        EXPECT_STREQ(colourName(image, 5, 1), "red") << flipped;
        EXPECT_STREQ(colourName(image, 5, 38), "blue") << flipped;
    }
}

TEST(GraphicsContext, FrameWithNegativeWidthLiesOutsideTheRectangle)
{
    for (qreal width : {2.0, -2.0}) {
        const QImage image = render(20, 20, true, [&](GraphicsContext &c) {
            c.setFillColor(Qt::red);
            c.frameRect(QRectF(5, 5, 10, 10), width);
        });
        // A width of 2 fills columns 5 and 6, inside the edge at x = 5; a width of -2 fills
        // columns 3 and 4, outside it. The middle stays empty in both cases.
        EXPECT_STREQ(colourName(image, 5, 10), width > 0 ? "red" : "clear");
        EXPECT_STREQ(colourName(image, 4, 10), width > 0 ? "clear" : "red");
        EXPECT_STREQ(colourName(image, 10, 10), "clear");
    }
}

TEST(GraphicsContext, FramesCoverTheSamePixelsAsTheirBandFilledAsAPath)
{
    // Frames on whole pixels are filled as rectangles, others as the band's path: both must give the
    // band's own pixels, translucent colour included, in flipped and unflipped contexts.
    const QColor colour(255, 0, 0, 128);
    for (bool flipped : {false, true})
        for (const QRectF &rect : {QRectF(3, 4, 10, 7), QRectF(2.5, 3, 9, 6.5), QRectF(5, 5, 3, 3)})
            for (qreal width : {1.0, 2.0, -2.0}) {
                const QImage framed = render(24, 24, flipped, [&](GraphicsContext &c) {
                    c.setFillColor(colour);
                    c.frameRect(rect, width);
                });
                const QImage filled = render(24, 24, flipped, [&](GraphicsContext &c) {
                    // A positive width shrinks the rectangle to get the hole, and a negative one
                    // grows it to get the outer edge. For (3, 4, 10, 7) and -2 the outer edge is
                    // (1, 2, 14, 11) and the rectangle itself is the hole.
                    const QRectF inner = width >= 0 ? rect.adjusted(width, width, -width, -width) : rect;
                    const QRectF outer = width >= 0 ? rect : rect.adjusted(width, width, -width, -width);
                    QPainterPath band;
                    // Both rectangles are added in the same direction, so the winding rule would
                    // fill the hole; the odd-even rule leaves it open.
                    band.setFillRule(Qt::OddEvenFill);
                    band.addRect(outer);
                    // A frame of width 2 on the 3 x 3 rectangle would have a hole of -1 x -1. The
                    // band then has no hole, and the whole square is filled.
                    if (inner.width() > 0 && inner.height() > 0)
                        band.addRect(inner);
                    c.setFillColor(colour);
                    // Rectangles with half-pixel edges would otherwise get blended border pixels,
                    // while the frame is expected to cover whole ones.
                    c.setShouldAntialias(false);
                    c.fillPath(band);
                });
                EXPECT_TRUE(framed == filled) << flipped << " " << rect.x() << "," << rect.y() << " " << width;
            }
}

TEST(GraphicsContext, StateStackRestoresTransformClipShadowAndColour)
{
    const QImage image = render(20, 20, true, [](GraphicsContext &c) {
        const QTransform before = c.ctm();
        c.saveState();
        c.translate(5, 5);
        c.clipToRect(QRectF(0, 0, 2, 2));
        c.setShadow(Shadow {Qt::blue, QSizeF(3, 3), 0});
        c.setFillColor(Qt::green);
        c.restoreState();
        EXPECT_EQ(c.ctm(), before);
        EXPECT_FALSE(c.shadow().has_value());
        c.setFillColor(Qt::red);
        // Reaches the picture only if the clip to columns and rows 5 and 6 is gone. A leftover
        // translation would move it to (15, 15), away from the pixel checked below.
        c.fillRect(QRectF(10, 10, 5, 5));
    });
    EXPECT_STREQ(colourName(image, 12, 12), "red");
}

TEST(GraphicsContext, PatternTilesUprightFromThePhase)
{
    QImage tile(2, 2, QImage::Format_RGBA8888_Premultiplied);
    tile.fill(Qt::blue);
    tile.setPixelColor(0, 0, Qt::red); // top-left of the tile
    // The lower tile covers device rows 2 and 3. Its red corner belongs in the upper of these, at
    // (0, 2), with blue below it; an upside-down tile would swap them.
    const QImage image = render(4, 4, false, [&](GraphicsContext &c) {
        c.setFillPattern(Image::fromQImage(tile));
        c.fillRect(QRectF(0, 0, 4, 4));
    });
    // Tiles start at the bottom-left corner of y-up space and stand upright.
    EXPECT_STREQ(colourName(image, 0, 2), "red");
    EXPECT_STREQ(colourName(image, 0, 3), "blue");
}

TEST(GraphicsContext, EveryThreadHasItsOwnCurrentContext)
{
    QImage mainImage(4, 4, QImage::Format_RGBA8888_Premultiplied);
    GraphicsContext mainContext(&mainImage, false);
    // Saves the state before mainContext is installed, so the restore at the end brings back
    // having no current context.
    GraphicsContext::saveGraphicsState();
    GraphicsContext::setCurrentContext(&mainContext);
    // Starts out non-null, so the later check for nullptr can pass only if the worker really ran
    // and found no context of its own.
    GraphicsContext *seenOnWorker = &mainContext;
    QImage workerImage;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        seenOnWorker = GraphicsContext::currentContext();
        workerImage = render(4, 4, false, [](GraphicsContext &c) {
            c.setFillColor(Qt::green);
            c.fillRect(QRectF(0, 0, 4, 4));
        });
    }));
    worker->start();
    // The worker writes both captured variables by reference, so they may be read only after it
    // has finished.
    worker->wait();
    EXPECT_EQ(seenOnWorker, nullptr);
    // The worker drew through a context of its own in the meantime, and this thread's current one
    // must not have changed.
    EXPECT_EQ(GraphicsContext::currentContext(), &mainContext);
    GraphicsContext::restoreGraphicsState();
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    EXPECT_STREQ(colourName(workerImage, 1, 1), "green");
}

TEST(GraphicsContext, IntegralRectangleFloorsTheOriginAndCeilsTheFarEdge)
{
    // The far edge is rounded, not the width: x runs from 100.5 to 200.5, which becomes 100 to 201
    // and so a width of 101. In the next case -0.5 to 0.5 becomes -1 to 1, and 0.2 to 1.2 becomes
    // 0 to 2.
    EXPECT_EQ(integralRect(QRectF(100.5, 75, 100, 50)), QRectF(100, 75, 101, 50));
    EXPECT_EQ(integralRect(QRectF(-0.5, 0.2, 1.0, 1.0)), QRectF(-1, 0, 2, 2));
    // A rectangle without width must stay empty and not be rounded up to a pixel.
    EXPECT_TRUE(integralRect(QRectF(3, 3, 0, 5)).isEmpty());
}
