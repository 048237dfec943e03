/*
 * Tests a window that is borderless whatever style mask it is given, and that paints itself with a
 * rounded backdrop made once, at its first size.
 */
#include "KXOverlayWindow.h"

#include <Image.h>
#include <Screen.h>

#include <gtest/gtest.h>

namespace {

TEST(KXOverlayWindowTest, IsBorderlessAndKeepsItsFirstBackdrop)
{
    platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
    QImage dot(2, 2, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::red);
    // The pattern is registered before the window is made, because the backdrop is drawn from it,
    // as the red centre pixel shows.
    platform::Image::fromQImage(dot).setName(QStringLiteral("pattern_dot"));

    // A titled mask is passed on purpose, to show that it is not kept.
    KXOverlayWindow window(QRectF(10, 10, 120, 80), platform::Window::TitledWindowMask);
    EXPECT_EQ(window.styleMask(), unsigned(platform::Window::BorderlessWindowMask));
    EXPECT_FALSE(window.isOpaque());
    EXPECT_TRUE(window.hasShadow());
    EXPECT_TRUE(window.isMovableByWindowBackground());
    const QImage backdrop = window.background();
    ASSERT_EQ(backdrop.size(), QSize(120, 80));
    EXPECT_EQ(backdrop.pixelColor(60, 40).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(backdrop.pixelColor(0, 0).alpha(), 0); // outside the rounded corner
    EXPECT_EQ(window.backgroundPattern(), backdrop);

    window.setFrame(QRectF(10, 10, 200, 100));
    EXPECT_EQ(window.background(), backdrop); // not remade on resize
    platform::Screen::setQtScreenGeometriesForTesting({});
}

} // namespace
