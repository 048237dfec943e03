/*
 * Follows the separate shadow window of a borderless window through showing, moving, resizing,
 * hiding and removal. The render count tells whether the shadow image was made anew or reused.
 */
#include "WindowShadow.h"
#include "UiTestSupport.h"
#include "Window.h"

using namespace platform;

TEST_F(UiTest, BorderlessWindowsCarryOurShadowWhichFollowsAndRedrawsOnResize)
{
    Window titled(QRectF(0, 0, 100, 100));
    EXPECT_EQ(titled.ownShadow(), nullptr);

    Window window(QRectF(100, 100, 80, 60), Window::BorderlessWindowMask);
    window.orderFront();
    WindowShadow *shadow = window.ownShadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    const QRect inner = window.geometry();
    // The shadow lies lower than its window by offsetDown, which is added because Qt's y grows
    // downward.
    EXPECT_TRUE(shadow->geometry().contains(inner.translated(0, WindowShadow::offsetDown)));

    const QImage image = shadow->shadowImage();
    // The image is the window's size plus the same margin on both sides, so the margin is derived
    // from the width and checked against the height.
    const int margin = (image.width() - 80) / 2;
    EXPECT_GT(margin, 0);
    EXPECT_EQ(image.height(), 60 + 2 * margin);
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 100);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    window.setFrameOrigin(QPointF(200, 150));
    // A move keeps the image and its single rendering; a new size needs a second one.
    EXPECT_EQ(shadow->shadowImage().size(), image.size());
    EXPECT_EQ(shadow->renderCount(), 1);
    EXPECT_TRUE(shadow->geometry().contains(window.geometry().translated(0, WindowShadow::offsetDown)));

    window.setContentSize(QSizeF(120, 60));
    EXPECT_EQ(shadow->shadowImage().width(), 120 + 2 * margin);
    EXPECT_EQ(shadow->renderCount(), 2);

    window.orderOut();
    EXPECT_FALSE(shadow->isVisible());
    window.setHasShadow(false);
    EXPECT_EQ(window.ownShadow(), nullptr);
}
