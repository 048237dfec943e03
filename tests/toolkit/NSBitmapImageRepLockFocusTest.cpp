/*
 * Checks that drawing can be redirected into a bitmap and handed back. Locks nest: each lockFocus
 * on a drawable bitmap makes a new current context, and an unlockFocus counts only for the
 * innermost locked bitmap. A bitmap that cannot be drawn into leaves the current context as it
 * was, on locking and on unlocking.
 */
#include "NSBitmapImageRepLockFocus.h"

#include <GraphicsTestSupport.h>

#include <gtest/gtest.h>

namespace {

// Has an alpha channel, so pixels that nothing was drawn on read as clear.
platform::BitmapImageRep bitmap(int w, int h)
{
    return platform::BitmapImageRep::create(w, h, 8, 4, true, false, platform::BitmapImageRep::CalibratedRGBColorSpace);
}

TEST(NSBitmapImageRepLockFocusTest, DrawsIntoTheBitmapAndGivesTheFocusBack)
{
    platform::BitmapImageRep outer = bitmap(4, 4), inner = bitmap(4, 4);
    const QImage screen = graphicstest::render(4, 4, false, [&](platform::GraphicsContext &context) {
        lockFocus(outer);
        // y up: the lower half of the bitmap is its bottom rows.
        platform::GraphicsContext::currentContext()->setFillColor(Qt::red);
        platform::GraphicsContext::currentContext()->fillRect(QRectF(0, 0, 4, 2));
        lockFocus(inner);
        platform::GraphicsContext::currentContext()->setFillColor(Qt::blue);
        platform::GraphicsContext::currentContext()->fillRect(QRectF(0, 0, 4, 4));
        // If this were obeyed, the order of the two unlocks below would no longer match the locks.
        unlockFocus(outer); // not the innermost: ignored
        EXPECT_NE(platform::GraphicsContext::currentContext(), &context);
        unlockFocus(inner);
        unlockFocus(outer);
        EXPECT_EQ(platform::GraphicsContext::currentContext(), &context);
        context.setFillColor(Qt::green);
        context.fillRect(QRectF(0, 0, 4, 4));
    });
    EXPECT_STREQ(graphicstest::colourName(outer.image(), 0, 3), "red");
    // The inner bitmap was filled completely while the outer one was still locked, so a clear
    // pixel here shows that none of the blue reached the outer one.
    EXPECT_STREQ(graphicstest::colourName(outer.image(), 0, 0), "clear");
    EXPECT_STREQ(graphicstest::colourName(inner.image(), 2, 2), "blue");
    EXPECT_STREQ(graphicstest::colourName(screen, 2, 2), "green");
}

TEST(NSBitmapImageRepLockFocusTest, ABitmapThatCannotBeDrawnIntoLeavesTheFocusAlone)
{
    const platform::BitmapImageRep grey
        = platform::BitmapImageRep::create(4, 4, 8, 1, false, false, platform::BitmapImageRep::DeviceWhiteColorSpace);
    graphicstest::render(4, 4, false, [&](platform::GraphicsContext &context) {
        lockFocus(grey);
        EXPECT_EQ(platform::GraphicsContext::currentContext(), &context);
        // The failed lock changed nothing, so its partner must not take away the surrounding
        // context either.
        unlockFocus(grey);
        EXPECT_EQ(platform::GraphicsContext::currentContext(), &context);
        lockFocus(platform::BitmapImageRep());
        EXPECT_EQ(platform::GraphicsContext::currentContext(), &context);
    });
}

} // namespace
