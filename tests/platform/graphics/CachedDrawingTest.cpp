/*
 * Compares pictures drawn through a cache with the same drawing done directly, and counts how
 * often the paint closure runs. The first draw under a key paints and keeps a picture, and later
 * ones copy it. Scaled and unflipped contexts paint each time and keep nothing, while a different
 * image interpolation gets a picture of its own under the same key.
 */
#include "GraphicsTestSupport.h"

#include <AttributedString.h>
#include <CachedDrawing.h>

#include <gtest/gtest.h>

using namespace platform;
using graphicstest::render;

namespace {

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    // Walks the size of the first picture, so the second must be at least as large. Two empty
    // pictures differ by 0.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            for (int d : {p.red() - q.red(), p.green() - q.green(), p.blue() - q.blue(), p.alpha() - q.alpha()})
                largest = std::max(largest, std::abs(d));
        }
    return largest;
}

// A name with a hard shadow over a half-transparent band, on an opaque ground.
void paintLabel(const QRectF &rect)
{
    // Takes the current context instead of a parameter, so the same code can paint directly or as
    // the closure handed to the cache.
    GraphicsContext *context = GraphicsContext::currentContext();
    context->setFillColor(QColor(255, 255, 255, 90));
    context->fillRect(rect.adjusted(2, 2, -2, -2));
    TextAttributes attributes;
    attributes.font = Font::boldSystemFontOfSize(13);
    attributes.foregroundColor = Qt::lightGray;
    attributes.shadow = Shadow {Qt::black, QSizeF(0, -1), 0};
    attributes.alignment = Qt::AlignHCenter;
    AttributedString(QStringLiteral("Anna V."), attributes).drawInRect(rect);
}

} // namespace

TEST(CachedDrawing, CopiesLookLikeDrawingAfreshAndAreMadeOnce)
{
    // Whole and half-pixel places: the copy keeps the drawing's offset within its pixel.
    for (const QRectF rect : {QRectF(6, 9, 70, 24), QRectF(6.5, 9.25, 70, 24)}) {
        // Painted outside the cached closure in both runs, so the half-transparent band of the
        // copy still has to blend with what lies below it.
        const auto ground = [](GraphicsContext &c) {
            c.setFillColor(QColor(34, 34, 34));
            c.fillRect(QRectF(0, 0, 90, 50));
        };
        const QImage fresh = render(90, 50, true, [&](GraphicsContext &c) {
            ground(c);
            paintLabel(rect);
        });
        CachedDrawing cache;
        // Counted across both rounds: the first makes the picture and the second must take the
        // kept one, which leaves it at 1.
        int made = 0;
        for (int round = 0; round < 2; ++round) {
            const QImage copied = render(90, 50, true, [&](GraphicsContext &c) {
                ground(c);
                // The area is 4 larger on each side than the label, which leaves room for the
                // shadow 1 below the text and for soft edges. The first rectangle becomes (2, 5,
                // 78, 32), still inside the 90 x 50 picture.
                cache.draw(QStringLiteral("label"), rect.adjusted(-4, -4, 4, 4), [&] {
                    ++made;
                    paintLabel(rect);
                });
            });
            // Blending into a kept picture and then onto the ground rounds more often than direct
            // drawing, so a channel may be off by 2 of 255.
            EXPECT_LE(largestDifference(fresh, copied), 2) << rect.x() << " round " << round;
        }
        EXPECT_EQ(made, 1) << rect.x();
        EXPECT_EQ(cache.count(), 1);
    }
}

TEST(CachedDrawing, AContextThatScalesOrIsNotFlippedDrawsAfresh)
{
    CachedDrawing cache;
    int made = 0;
    const auto draw = [&] {
        cache.draw(QStringLiteral("square"), QRectF(0, 0, 10, 10), [&] {
            ++made;
            GraphicsContext::currentContext()->setFillColor(Qt::red);
            GraphicsContext::currentContext()->fillRect(QRectF(0, 0, 10, 10));
        });
    };
    const QImage scaled = render(40, 40, true, [&](GraphicsContext &c) {
        c.scale(2.0, 2.0);
        draw();
    });
    // The square is 10 wide, so this pixel is red only if the scale of 2 stretched it to 20.
    EXPECT_STREQ(graphicstest::colourName(scaled, 15, 15), "red");
    render(40, 40, false, [&](GraphicsContext &) { draw(); });
    // Both draws use the same key, so a kept picture would have spared the second paint.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(cache.count(), 0);
}

TEST(CachedDrawing, CopiesKeepTheDestinationsImageSmoothing)
{
    // A 2 x 2 checker blown up: unsmoothed, its quarters stay pure black and white. Tall enough to be made
    // in bands, which must not show.
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixel(0, 0, qRgb(0, 0, 0));
    checker.setPixel(1, 1, qRgb(0, 0, 0));
    checker.setPixel(1, 0, qRgb(255, 255, 255));
    checker.setPixel(0, 1, qRgb(255, 255, 255));
    const QRectF rect(0, 0, 20, 150);
    // Sets no interpolation itself and relies on that of the current context, so the cache has to
    // carry the caller's setting over to wherever the closure paints.
    const auto paint = [&] {
        GraphicsContext::currentContext()->drawImage(checker, true, rect, QRectF(), CompositingOperation::SourceOver,
                                                     1.0);
    };
    CachedDrawing cache;
    for (const ImageInterpolation interpolation : {ImageInterpolation::None, ImageInterpolation::High}) {
        const auto draw = [&](bool cached) {
            return render(20, 150, true, [&](GraphicsContext &c) {
                c.setImageInterpolation(interpolation);
                if (cached)
                    cache.draw(QStringLiteral("checker"), rect, paint);
                else
                    paint();
            });
        };
        const QImage fresh = draw(false);
        // The first cached draw of each setting makes the picture and the next one copies it, so
        // both ways are compared with direct drawing.
        EXPECT_LE(largestDifference(fresh, draw(true)), 1) << int(interpolation);
        EXPECT_LE(largestDifference(fresh, draw(true)), 1) << int(interpolation) << " from the kept picture";
    }
    // One key gives two entries because the interpolation differs. Sharing one would hand the
    // smoothed pass the hard-edged picture.
    EXPECT_EQ(cache.count(), 2);
}
