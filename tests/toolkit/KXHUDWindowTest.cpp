/*
 * Tests a panel window that paints its own background, handles its own drags and carries a close
 * button. Appearance is checked on the image from backgroundPattern(), whose rows count from the
 * top, while window and screen coordinates grow upward. Drags are played as mouse events together
 * with a simulated pointer position, and the result is read from the window's frame. The close
 * button is clicked in code and must reach the delegate.
 */
#include "KXHUDWindow.h"

#include <Application.h>
#include <Button.h>
#include <Image.h>
#include <Screen.h>
#include <platform/ui/Event.h>

#include <gtest/gtest.h>

using platform::Event;

namespace {

// Gives each test a 1000 x 800 screen, a pointer it can place and a known grip image. The screen
// and the pointer provider are global to the process, so TearDown resets both.
class KXHUDWindowTest : public ::testing::Test
{
protected:
    // Pointer position in screen coordinates. The provider reads it at each call, so assigning to
    // it moves the mouse.
    QPointF mouse;

    void SetUp() override
    {
        platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
        // The lambda captures the fixture, so it must be removed before the fixture is destroyed.
        platform::Application::shared().setMouseLocationProviderForTesting([this] { return mouse; });
        const QString grip = QStringLiteral("window_resize");
        // An image may already hold this name. It gives the name up first, so that a lookup finds
        // the green square made below.
        platform::Image old = platform::Image::imageNamed(grip);
        if (!old.isNull())
            old.setName(QString());
        QImage pixels(10, 10, QImage::Format_ARGB32_Premultiplied);
        // Neither the bands nor the body is green, so a green pixel can come only from the grip.
        pixels.fill(Qt::green);
        platform::Image::fromQImage(pixels).setName(grip);
    }
    void TearDown() override
    {
        platform::Application::shared().setMouseLocationProviderForTesting(nullptr);
        platform::Screen::setQtScreenGeometriesForTesting({});
    }
};

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// A 200 x 100 window; rows from the top: the light band, then the dark band, then the body.
TEST_F(KXHUDWindowTest, BackgroundShowsBandsBodyOutlineAndGrip)
{
    KXHUDWindow window(QRectF(100, 100, 200, 100));
    QImage image = window.backgroundPattern();
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(at(image, 100, 3).rgb(), QColor::fromRgbF(0.3, 0.3, 0.3).rgb());
    EXPECT_EQ(at(image, 100, 14).rgb(), QColor::fromRgbF(0.25, 0.25, 0.25).rgb());
    // 0.9 * 255 = 229.5, rounded up to 230.
    EXPECT_EQ(at(image, 100, 50).alpha(), 230) << "the body, black at 0.9";
    EXPECT_EQ(at(image, 0, 0).alpha(), 0) << "rounded top corner";
    EXPECT_EQ(at(image, 0, 99).alpha(), 0) << "rounded bottom corner";
    // The 10 x 10 grip starts at (180, 5) from the bottom left, so it covers columns 180 to 189
    // and image rows 85 to 94.
    EXPECT_EQ(at(image, 185, 90), QColor(Qt::green)) << "the grip at (W - 20, 5)";

    window.setWindowColor(Qt::red);
    EXPECT_EQ(window.backgroundPattern(), image) << "a colour waits for the next rebuild";
    // Unlike setWindowColor(), this call rebuilds the image, so the waiting red appears at the
    // same time as the grip goes.
    window.setDraggable(false);
    image = window.backgroundPattern();
    EXPECT_EQ(at(image, 100, 50), QColor(Qt::red)) << "rebuilt";
    EXPECT_EQ(at(image, 185, 90), QColor(Qt::red)) << "no grip";

    // Without a title the bands go and the top corners become square, but the bottom ones stay
    // rounded.
    window.setDisplayTitle(false);
    image = window.backgroundPattern();
    EXPECT_EQ(at(image, 100, 3), QColor(Qt::red)) << "all body";
    EXPECT_GT(at(image, 0, 0).alpha(), 0) << "square top corner";
    EXPECT_EQ(at(image, 0, 99).alpha(), 0);
}

// The bands are dark greys, the lighter one near 77 of 255, so pixels with a lightness above 200
// must belong to the title's letters.
TEST_F(KXHUDWindowTest, TitleIsDrawnInTheBandAndAnEmptyOneLeavesTheBands)
{
    KXHUDWindow window(QRectF(100, 100, 200, 100));
    const QImage bands = window.backgroundPattern();
    window.setTitle(QStringLiteral("Tags"));
    const QImage titled = window.backgroundPattern();
    int white = 0;
    for (int y = 0; y < 19; ++y)
        for (int x = 19; x < 181; ++x)
            white += at(titled, x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 10);
    window.setTitle(QString());
    EXPECT_EQ(window.backgroundPattern(), bands);
}

// The window at (100, 100), 200 x 100, at least 100 x 60; a press and a first drag at a point of the
// window, then the mouse moved by a delta (the screen's y grows upward).
TEST_F(KXHUDWindowTest, DragsMoveOrResizeFromTheGripCorner)
{
    struct Case
    {
        const char *what;
        QPointF start, delta;
        bool draggable;
        QRectF frame;
    } cases[] = {
        {"x at width - 16 moves", {184, 5}, {10, -10}, true, {110, 90, 200, 100}},
        {"y at 16 moves", {190, 16}, {10, -10}, true, {110, 90, 200, 100}},
        {"the corner resizes, the top stays", {190, 5}, {30, -20}, true, {100, 80, 230, 120}},
        {"resizing stops at the minimum", {190, 5}, {-150, 50}, true, {100, 140, 100, 60}},
        {"moving stops at the screen's top", {50, 50}, {0, 700}, true, {100, 700, 200, 100}},
        {"moving down and left is free", {50, 50}, {-300, -300}, true, {-200, -200, 200, 100}},
        {"not draggable", {190, 5}, {30, -20}, false, {100, 100, 200, 100}},
    };
    // In the third case the corner moves by (30, -20): the width becomes 230, the height 120, and
    // y drops to 80 so that the top stays at 200. In the fourth, 50 x 50 is raised to 100 x 60,
    // and y becomes 200 - 60 = 140. In the fifth, y stops at 800 - 100 = 700.
    for (const Case &c : cases) {
        KXHUDWindow window(QRectF(100, 100, 200, 100));
        window.setMinSize(QSizeF(100, 60));
        window.setDraggable(c.draggable);
        mouse = QPointF(100, 100) + c.start;
        window.sendEvent(Event(Event::LeftMouseDown, c.start));
        window.sendEvent(Event(Event::LeftMouseDragged, c.start)); // the gesture starts here
        // The pointer moves before the event is sent, so that the window finds it at the new place
        // while handling the drag.
        mouse += c.delta;
        window.sendEvent(Event(Event::LeftMouseDragged, c.start + c.delta));
        window.sendEvent(Event(Event::LeftMouseUp, c.start + c.delta));
        EXPECT_EQ(window.frame(), c.frame) << c.what;
        EXPECT_EQ(window.backgroundPattern().size(), c.frame.size().toSize()) << c.what;
    }
}

// Delegate and close target in one object. The test hands it over only as the delegate, so the
// window has to find the close target there.
class Closer : public platform::WindowDelegate, public KXHUDWindowCloseTarget
{
public:
    int closes = 0;
    // A sender with another tag adds 100, so a total of 1 proves a single call from the right
    // button.
    void close(platform::Control *sender) override { closes += sender->tag() == 257 ? 1 : 100; }
};

TEST_F(KXHUDWindowTest, CloseWidgetSitsTopLeftAndClosesThroughTheDelegate)
{
    KXHUDWindow window(QRectF(100, 100, 200, 100));
    Closer closer;
    window.setDelegate(&closer);
    window.addCloseWidget();
    // value(0) gives null when there are no subviews, and the check below then ends the test
    // instead of crashing.
    auto *button = dynamic_cast<platform::Button *>(window.contentView()->subviews().value(0));
    ASSERT_TRUE(button);
    // The gap above the button is 100 - 84 - 13 = 3, the same as on its left. At a height of 150
    // this gives y = 134.
    EXPECT_EQ(button->frame(), QRectF(3, 84, 13, 13));
    window.setFrame(QRectF(100, 100, 250, 150), true, false);
    EXPECT_EQ(button->frame(), QRectF(3, 134, 13, 13)) << "stays at the top-left corner";
    button->performClick();
    EXPECT_EQ(closer.closes, 1);
}

} // namespace
