/*
 * Tests the image-strip button, its tool tip and the menu button by sending events to a window and
 * reading back what is drawn. Each strip frame has its own colour, so one pixel of a grabbed view
 * tells which frame was chosen. Events pass through send(), which keeps the simulated pointer in
 * step with them, and the fixture's clock is advanced by hand so that tool tip delays elapse
 * without waiting. Menus are replaced by a runner function, which must be removed before the
 * variables it captures go out of scope.
 */
#include "KXButton.h"
#include "KXButtonCell.h"
#include "KXMenuButton.h"
#include "ToolkitTestSupport.h"

#include <Application.h>
#include <Menu.h>
#include <Window.h>
#include <platform/ui/Event.h>

using namespace platform;

namespace kx_button_test {

// The index is the frame number, for drawing in solidStrip() as well as for lookup in
// shownFrame(). A strip can therefore have at most five frames, and the colours must stay
// distinct.
const QColor StripColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};

// A strip of solid frames, 10 x 10 points each, frame i in StripColours[i].
Image solidStrip(int frames)
{
    QImage pixels(10 * frames, 10, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < frames; ++i)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                pixels.setPixelColor(10 * i + x, y, StripColours[i]);
    return Image::fromQImage(pixels);
}

// The strip frame a view shows, read from its centre pixel.
int shownFrame(View &view)
{
    const QImage image = view.grab().toImage();
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    for (int i = 0; i < 5; ++i) {
        // A QColor made from a QRgb ignores the alpha, so only the colour itself is compared.
        if (QColor(centre) == StripColours[i])
            return i;
    }
    return -1;
}

// A key window at (100, 100) with a KXButton at (20, 20), 40 x 20; the pointer is under the test's
// control, and events are given in the button's coordinates.
class KXButtonTest : public AnimationTest
{
protected:
    Window window {QRectF(100, 100, 200, 100), Window::TitledWindowMask};
    KXButton *button = new KXButton(QRectF(20, 20, 40, 20));
    QPointF pointer;
    int actions = 0;

    void SetUp() override
    {
        AnimationTest::SetUp();
        // The function captures the fixture, so TearDown() has to remove it before the fixture is
        // destroyed.
        Application::shared().setMouseLocationProviderForTesting([this] { return pointer; });
        window.contentView()->addSubview(button);
        button->setImage(solidStrip(5));
        button->setAction([this](Control *) { ++actions; });
        window.makeKeyWindow();
    }
    void TearDown() override
    {
        Application::shared().setMouseLocationProviderForTesting(nullptr);
        AnimationTest::TearDown();
    }

    // Converts button coordinates to window and then screen coordinates: x 5 becomes 25 in the
    // window and 125 on the screen. The pointer is moved before the event is sent, so code that
    // asks for the mouse location while handling the event gets the matching place.
    void send(Event::Type type, QPointF local)
    {
        const QPointF base = button->convertPointToView(local, nullptr);
        pointer = window.convertBaseToScreen(base);
        window.sendEvent(Event(type, base, 0, &window));
    }
    // The tip is handed to the button as well as returned, so a test that does not need to look at
    // it can drop the result.
    std::shared_ptr<MAAttachedWindow> attachToolTip()
    {
        std::shared_ptr<MAAttachedWindow> tip
            = MAAttachedWindow::initWithView(new View(QRectF(0, 0, 60, 20)), button, &window, 1, 0.0);
        button->setCustomToolTip(tip);
        return tip;
    }
};

TEST_F(KXButtonTest, DrawsTheStripFrameOfItsState)
{
    // For the push-on-push-off type, off starts at frame 0 and on at frame 2, and being pressed or
    // hovered adds 1, once even if both apply. Disabled overrides all of this with frame 4. The
    // other type ignores the on state and uses frames 0 and 1, and the mixed state stays at 0 even
    // when pressed.
    struct Case
    {
        const char *name;
        ButtonType type;
        int state;
        bool pressed, hovered, enabled;
        int frame;
    } cases[] = {
        {"off", PushOnPushOffButton, OffState, false, false, true, 0},
        {"off hovered", PushOnPushOffButton, OffState, false, true, true, 1},
        {"off pressed", PushOnPushOffButton, OffState, true, false, true, 1},
        {"on", PushOnPushOffButton, OnState, false, false, true, 2},
        {"on hovered", PushOnPushOffButton, OnState, false, true, true, 3},
        {"on pressed", PushOnPushOffButton, OnState, true, true, true, 3},
        {"disabled", PushOnPushOffButton, OnState, true, true, false, 4},
        {"on, other type", ToggleButton, OnState, false, false, true, 0},
        {"on pressed, other type", ToggleButton, OnState, true, false, true, 1},
        {"on hovered, other type", ToggleButton, OnState, false, true, true, 1},
        {"mixed pressed", PushOnPushOffButton, MixedState, true, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        button->setButtonType(c.type);
        // Mixed must be allowed before the state is set, and is switched off again for the other
        // cases. Every property is set anew in each case, so nothing carries over from the one
        // before.
        button->setAllowsMixedState(c.state == MixedState);
        button->setState(c.state);
        button->setMouseDownForButton(c.pressed);
        button->setMouseOverForButton(c.hovered);
        button->setEnabled(c.enabled);
        EXPECT_EQ(shownFrame(*button), c.frame);
    }
}

TEST_F(KXButtonTest, ClicksCountOnlyInsideTheTrackingRectangleOfAnEnabledButton)
{
    button->setButtonType(PushOnPushOffButton);
    // The place of the release decides, not that of the press. With a rectangle 20 wide, a press
    // at x 30 is on the button but outside the rectangle: released at 31 it does nothing, released
    // at 10 it counts as a click. A counted click sends the action once and turns the state on.
    struct Case
    {
        const char *name;
        QRectF trackingRect;
        bool enabled;
        QPointF down, drag, up;
        int actions;
        int state;
    } cases[] = {
        {"click", {0, 0, 40, 20}, true, {5, 5}, {6, 6}, {6, 6}, 1, OnState},
        {"released outside", {0, 0, 40, 20}, true, {5, 5}, {80, 6}, {80, 6}, 0, OffState},
        {"dragged out and back", {0, 0, 40, 20}, true, {5, 5}, {80, 6}, {10, 6}, 1, OnState},
        {"pressed outside the rectangle", {0, 0, 20, 20}, true, {30, 5}, {31, 5}, {31, 5}, 0, OffState},
        {"dragged into the rectangle", {0, 0, 20, 20}, true, {30, 5}, {10, 5}, {10, 5}, 1, OnState},
        {"disabled", {0, 0, 40, 20}, false, {5, 5}, {6, 6}, {6, 6}, 0, OffState},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actions = 0;
        // A counted click leaves the button on, so without this reset the next case would start
        // from the wrong state.
        button->setState(OffState);
        button->setEnabled(c.enabled);
        button->setTrackingRect(c.trackingRect);
        send(Event::LeftMouseDown, c.down);
        send(Event::LeftMouseDragged, c.drag);
        // Brings the pointer to the release point with a drag first, as in the case that goes out
        // to x 80 and returns to 10.
        if (c.drag != c.up)
            send(Event::LeftMouseDragged, c.up);
        send(Event::LeftMouseUp, c.up);
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(button->state(), c.state);
        EXPECT_FALSE(button->mouseDownForButton());
    }
}

TEST_F(KXButtonTest, AButtonWithAMenuOpensItInsteadOfSendingItsAction)
{
    int menuShown = 0;
    // Returning null stands for a menu closed without a choice.
    Menu::setRunnerForTesting([&](Menu &, const QPointF &, MenuItem *) -> MenuItem * {
        ++menuShown;
        return nullptr;
    });
    button->setButtonType(PushOnPushOffButton);
    button->setMenu(std::make_shared<Menu>());
    send(Event::LeftMouseDown, {5, 5});
    send(Event::LeftMouseUp, {5, 5});
    Menu::setRunnerForTesting(nullptr);
    EXPECT_EQ(menuShown, 1);
    EXPECT_EQ(actions, 0);
    // The state still changes as on a click, although the action is not sent.
    EXPECT_EQ(button->state(), OnState);
}

TEST_F(KXButtonTest, HoveringHighlightsAndTakesFirstResponderOnlyWhileTracking)
{
    button->setHighlightOnMouseOver(true);
    send(Event::MouseMoved, {5, 5});
    EXPECT_TRUE(button->mouseOverForButton());
    EXPECT_EQ(window.firstResponder(), button);
    EXPECT_TRUE(window.acceptsMouseMovedEvents());
    EXPECT_EQ(shownFrame(*button), 1);
    send(Event::MouseMoved, {-50, 5});
    EXPECT_FALSE(button->mouseOverForButton());
    EXPECT_FALSE(window.acceptsMouseMovedEvents()); // given back as it was

    // Switched off, tracking stays off through a frame change.
    window.makeFirstResponder(nullptr);
    button->setAllowTracking(false);
    button->setFrame(QRectF(20, 20, 50, 20));
    send(Event::MouseMoved, {5, 5});
    EXPECT_FALSE(button->mouseOverForButton());
    EXPECT_EQ(window.firstResponder(), nullptr);
    // The button is now 50 wide, but the rectangle keeps the width of 40 it had when tracking was
    // switched off.
    EXPECT_EQ(button->trackingRect(), QRectF(0, 0, 40, 20)); // remembered, not followed

    // Setting a rectangle, even the same one, switches tracking on again.
    button->setTrackingRect(button->trackingRect());
    // The pointer was already inside, so it has to leave first for the next move to count as
    // entering.
    send(Event::MouseMoved, {-50, 5});
    send(Event::MouseMoved, {5, 5});
    EXPECT_TRUE(button->mouseOverForButton());
}

TEST_F(KXButtonTest, CustomToolTipAppearsAfterRestingAndHidesAfterFiveQuietSeconds)
{
    const auto tip = attachToolTip();
    send(Event::MouseMoved, {5, 5}); // enters: the window now sends moves to the button
    // Six moves 0.5 s apart keep the pointer over the button for 3 s, yet no rest reaches 0.7 s.
    for (int i = 0; i < 6; ++i) {
        clock.advance(0.5);
        send(Event::MouseMoved, {5.0 + i, 5});
    }
    EXPECT_FALSE(button->toolTipVisible()); // never rested 0.7 s

    // The rest counts from the last move in the loop: still hidden after 0.69 s, shown after 0.71
    // s.
    clock.advance(0.69);
    EXPECT_FALSE(button->toolTipVisible());
    clock.advance(0.02);
    EXPECT_TRUE(button->toolTipVisible());
    EXPECT_TRUE(window.childWindows().contains(tip.get()));

    clock.advance(3.0);
    send(Event::MouseMoved, {12, 5}); // a move while shown restarts the five seconds
    // By now 7.9 s have passed since the tip was last seen to appear, but only 4.9 s since the
    // move. The next step makes that 5.1 s and hides it.
    clock.advance(4.9);
    EXPECT_TRUE(button->toolTipVisible());
    clock.advance(0.2);
    EXPECT_FALSE(button->toolTipVisible());
    EXPECT_FALSE(window.childWindows().contains(tip.get()));
}

TEST_F(KXButtonTest, APressHidesTheToolTipUntilThePointerLeaves)
{
    attachToolTip();
    send(Event::MouseMoved, {5, 5});
    send(Event::MouseMoved, {6, 5});
    clock.advance(0.8);
    ASSERT_TRUE(button->toolTipVisible());
    button->setEnabled(false); // a press on a disabled button hides it too

    send(Event::LeftMouseDown, {6, 5});
    send(Event::LeftMouseUp, {6, 5});
    EXPECT_FALSE(button->toolTipVisible());
    EXPECT_EQ(actions, 0);
    // Moves stay routed to the button, but the tip does not come back while the pointer is inside.
    window.makeFirstResponder(button);
    send(Event::MouseMoved, {7, 5});
    // Longer than the 0.7 s that would normally bring up the tip.
    clock.advance(1.0);
    EXPECT_FALSE(button->toolTipVisible());

    button->setEnabled(true);
    // Leaving ends the suppression; entering again and resting for 0.8 s then shows the tip as
    // usual.
    send(Event::MouseMoved, {-50, 5});
    send(Event::MouseMoved, {5, 5});
    send(Event::MouseMoved, {6, 5});
    clock.advance(0.8);
    EXPECT_TRUE(button->toolTipVisible());
}

TEST_F(KXButtonTest, TheToolTipStaysHiddenWhenThePointerHasLeftBeforeTheDelay)
{
    attachToolTip();
    send(Event::MouseMoved, {5, 5});
    send(Event::MouseMoved, {6, 5});
    // Moves the pointer without sending an event, so the button can learn of it only by asking for
    // the location when the delay ends.
    pointer = window.convertBaseToScreen(QPointF(0, 0)); // gone without an exit event
    clock.advance(0.8);
    EXPECT_FALSE(button->toolTipVisible());
    // The delay must not leave a timer behind when the tip is not shown.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(KXButtonTest, MenuButtonShowsPressedWhileItsMenuIsOpenAndClicksWithoutOne)
{
    auto *menuButton = new KXMenuButton(QRectF(100, 20, 40, 20));
    window.contentView()->addSubview(menuButton);
    menuButton->setImage(solidStrip(4));
    menuButton->setAction([this](Control *) { ++actions; });
    const QPointF inside = menuButton->convertPointToView(QPointF(5, 5), nullptr);
    auto press = [&](Event::Type type) { window.sendEvent(Event(type, inside, 0, &window)); };

    EXPECT_EQ(shownFrame(*menuButton), 0);
    // Stays at -1 if the runner is never called, which the comparison with 2 would reveal.
    int frameWhileOpen = -1;
    Menu::setRunnerForTesting([&](Menu &, const QPointF &, MenuItem *) -> MenuItem * {
        // Read while the menu is open, because the pressed look is gone again once the runner has
        // returned and the events are handled.
        frameWhileOpen = shownFrame(*menuButton);
        return nullptr;
    });
    menuButton->setMenu(std::make_shared<Menu>());
    press(Event::LeftMouseDown);
    press(Event::LeftMouseUp);
    Menu::setRunnerForTesting(nullptr);
    EXPECT_EQ(frameWhileOpen, 2);
    EXPECT_EQ(actions, 0); // the menu took the release
    EXPECT_FALSE(menuButton->mouseDownForButton());

    // Without a menu the same press and release act as an ordinary click, and the action is sent
    // on release.
    menuButton->setMenu(nullptr);
    press(Event::LeftMouseDown);
    EXPECT_EQ(shownFrame(*menuButton), 2);
    press(Event::LeftMouseUp);
    EXPECT_EQ(actions, 1);
    menuButton->setEnabled(false);
    EXPECT_EQ(shownFrame(*menuButton), 3);
}

} // namespace kx_button_test
