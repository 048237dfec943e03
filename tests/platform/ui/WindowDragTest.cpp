/*
 * Sends presses and drags to a borderless window that may be moved by its background. A drag that
 * starts on the background moves the window; one that starts on a view that declines this goes to
 * the view. The last part switches the property off and expects the window to stay.
 */
#include "UiTestSupport.h"
#include "Window.h"

using namespace platform;

namespace {

class ControlLikeView : public RecordingView
{
public:
    using RecordingView::RecordingView;
    bool mouseDownCanMoveWindow() const override { return false; }
};

} // namespace

TEST_F(UiTest, BackgroundDragMovesTheWindowButNotFromControls)
{
    Window window(QRectF(100, 100, 200, 150), Window::BorderlessWindowMask);
    window.setMovableByWindowBackground(true);
    auto *control = new ControlLikeView(QRectF(150, 0, 50, 50));
    window.contentView()->addSubview(control);
    auto send = [&](Event::Type type, QPointF at) { window.sendEvent(Event(type, at, 0, &window)); };

    // The pressed point stays under the pointer: each event is in the window's coordinates of its moment.
    send(Event::LeftMouseDown, QPointF(10, 10));
    // The pointer is (20, -5) away from the pressed point, so the origin goes from (100, 100) to
    // (120, 95).
    send(Event::LeftMouseDragged, QPointF(30, 5));
    EXPECT_EQ(window.frame(), QRectF(120, 95, 200, 150));
    // The window has caught up, so the pointer is back over the pressed point and there is nothing
    // left to move.
    send(Event::LeftMouseDragged, QPointF(10, 10));
    EXPECT_EQ(window.frame(), QRectF(120, 95, 200, 150));
    send(Event::LeftMouseUp, QPointF(10, 10));
    // The release ended the drag, so this one has no pressed point to follow.
    send(Event::LeftMouseDragged, QPointF(50, 50));
    EXPECT_EQ(window.frame().topLeft(), QPointF(120, 95));

    send(Event::LeftMouseDown, QPointF(160, 10));
    send(Event::LeftMouseDragged, QPointF(170, 20));
    EXPECT_EQ(window.frame().topLeft(), QPointF(120, 95));
    EXPECT_EQ(control->log, QStringList({"down 10,10", "drag 20,20"}));

    window.setMovableByWindowBackground(false);
    send(Event::LeftMouseDown, QPointF(10, 10));
    send(Event::LeftMouseDragged, QPointF(30, 30));
    EXPECT_EQ(window.frame().topLeft(), QPointF(120, 95));
}
