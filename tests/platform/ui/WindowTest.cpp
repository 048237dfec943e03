/*
 * Tests windows and screens as a whole: frames measured from the bottom-left of the main screen,
 * child windows, the delegate, window manager buttons, key state and backgrounds. Changes come in
 * two ways, through the window's own methods and through Qt as the window system would make them,
 * and both must leave the same frames behind. Frame checks depend on the 800 high main screen,
 * which turns Qt's y into the screen's y.
 */
#include "Window.h"
#include "Application.h"
#include "NotificationCenter.h"
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QWindow>

#include <functional>

using namespace platform;

TEST_F(UiTest, ScreensReportFramesFromTheBottomLeftOfTheMainScreen)
{
    Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800), QRect(1000, 100, 600, 400)});
    const QVector<Screen> screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].frame(), QRectF(0, 0, 1000, 800));
    // The second screen's bottom is 100 + 400 = 500 below the main screen's top, so its y is 800 -
    // 500 = 300.
    EXPECT_EQ(screens[1].frame(), QRectF(1000, 300, 600, 400)); // its top is 100 below the main screen's
    EXPECT_EQ(Screen::toQtGlobal(QPointF(10, 790)), QPointF(10, 10));
}

TEST_F(UiTest, ChildWindowsMoveWithTheirParent)
{
    Window parent(QRectF(100, 50, 400, 300));
    Window above(QRectF(150, 20, 50, 30), Window::BorderlessWindowMask);
    Window below(QRectF(90, 40, 420, 320), Window::BorderlessWindowMask);
    parent.orderFront();
    parent.addChildWindow(&above, Window::Above);
    parent.addChildWindow(&below, Window::Below);
    parent.addChildWindow(&above, Window::Above); // twice: still one entry
    EXPECT_EQ(parent.childWindows(), (QList<Window *> {&above, &below}));
    // The child was not ordered front itself; joining a visible parent shows it.
    EXPECT_TRUE(above.isVisible());

    // Holds addresses for comparison and is not used to reach the windows.
    QList<const void *> moved;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("NSWindowDidMoveNotification"), nullptr, [&](const Notification &n) { moved << n.object; });
    // The parent moves by (100, 50) and the children by the same amount: the one at (150, 20)
    // lands on (250, 70).
    parent.setFrameOrigin(QPointF(200, 100));
    EXPECT_EQ(moved, (QList<const void *> {&above, &below, &parent})); // the children are placed first
    EXPECT_EQ(above.frame(), QRectF(250, 70, 50, 30));
    EXPECT_EQ(below.frame(), QRectF(190, 90, 420, 320));

    // Moved by the window system (Qt coordinates, y down): 10 right and 5 up on the screen.
    parent.move(parent.pos() + QPoint(10, -5));
    // Five up in Qt's coordinates is five more here: 100 + 5 = 105.
    EXPECT_EQ(parent.frame().topLeft(), QPointF(210, 105));
    EXPECT_EQ(above.frame(), QRectF(260, 75, 50, 30));

    // A removed child stays where it is and no longer follows. The other child remains attached
    // and is hidden together with the parent below.
    parent.removeChildWindow(&above);
    parent.setFrameOrigin(QPointF(0, 0));
    EXPECT_EQ(above.frame(), QRectF(260, 75, 50, 30));
    EXPECT_EQ(above.parentWindow(), nullptr);
    parent.orderOut();
    EXPECT_FALSE(below.isVisible());
}

TEST_F(UiTest, ClosingAsksTheDelegateAndResizingGoesThroughIt)
{
    struct Delegate : WindowDelegate
    {
        bool allow = false;
        QStringList log;
        bool windowShouldClose(Window *) override { return allow; }
        void windowWillClose(Window *) override { log << "willClose"; }
        QSizeF windowWillResize(Window *, const QSizeF &size) override
        {
            log << "willResize";
            // Refuses widths under 300, so the request for 200 x 200 becomes 300 x 200.
            return QSizeF(std::max(size.width(), 300.0), size.height());
        }
    } delegate;
    Window window(QRectF(0, 0, 400, 300));
    window.setDelegate(&delegate);
    window.orderFront();
    window.performClose();
    EXPECT_TRUE(window.isVisible());
    // A resize by the window system: the delegate's answer wins, the top edge stays.
    window.resize(200, 200);
    // The top edge was at 300 and stays there, so with a height of 200 the origin rises to y 100.
    EXPECT_EQ(window.frame(), QRectF(0, 100, 300, 200));
    EXPECT_EQ(window.contentView()->frame(), QRectF(0, 0, 300, 200));
    delegate.allow = true;
    window.performClose();
    EXPECT_FALSE(window.isVisible());
    // One willResize shows that applying the corrected size does not ask the delegate again, and
    // the refused close left no entry.
    EXPECT_EQ(delegate.log, (QStringList {"willResize", "willClose"}));
}

// The window manager's close, maximise and minimise buttons reach the window's own overridable members, so a
// window that refuses them stays as it is; zooming toggles between the user's frame and the screen.
TEST_F(UiTest, WindowManagerButtonsGoThroughCloseZoomAndMiniaturize)
{
    struct Guarded : Window
    {
        using Window::Window;
        // While set, the overrides log the call and do nothing else, which shows whether a button
        // acts on the window without passing through them.
        bool refuse = true;
        QStringList log;
        void closeWindow() override
        {
            log << "close";
            if (!refuse)
                Window::closeWindow();
        }
        void zoom() override
        {
            log << "zoom";
            if (!refuse)
                Window::zoom();
        }
        void miniaturize() override
        {
            log << "miniaturize";
            if (!refuse)
                Window::miniaturize();
        }
    };
    const QRectF userFrame(100, 100, 300, 200);
    Guarded window(userFrame,
                   Window::TitledWindowMask | Window::ClosableWindowMask | Window::MiniaturizableWindowMask
                       | Window::ResizableWindowMask);
    window.orderFront();
    // A widget has a window handle once its native window exists, so the window is shown first.
    QWindow *handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    // Presses a button on the native window and then runs the event loop twice, so that events
    // posted while handling the first turn are dealt with before the checks.
    const auto wm = [&](const std::function<void()> &press) {
        press();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    wm([&] { handle->showMaximized(); });
    wm([&] { handle->showMinimized(); });
    wm([&] { handle->close(); });
    EXPECT_EQ(window.log, (QStringList {"zoom", "miniaturize", "close"}));
    // A refusal must undo what the native window did by itself: the stored frame, the live frame
    // and the state flags have to agree again.
    EXPECT_EQ(window.frame(), userFrame);
    EXPECT_EQ(window.liveFrame(), userFrame);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMiniaturized());
    EXPECT_FALSE(window.isZoomed());

    window.refuse = false;
    wm([&] { handle->showMaximized(); });
    EXPECT_EQ(window.frame(), QRectF(0, 0, 1000, 800));
    EXPECT_TRUE(window.isZoomed());
    // The second zoom goes back to the frame the user had before the first, so that frame must be
    // remembered while zoomed.
    window.zoom();
    EXPECT_EQ(window.frame(), userFrame);
    EXPECT_FALSE(window.isZoomed());
    wm([&] { handle->showMinimized(); });
    EXPECT_TRUE(window.isMiniaturized());
    window.deminiaturize();
    wm([&] { handle->close(); });
    EXPECT_FALSE(window.isVisible());

    // A window that cannot be resized does not zoom.
    Window fixed(userFrame, Window::TitledWindowMask);
    // The mask lacks the resizable flag, so the call leaves the frame alone.
    fixed.zoom();
    EXPECT_EQ(fixed.frame(), userFrame);
}

TEST_F(UiTest, WindowPropertiesAndKeyState)
{
    Window panel(QRectF(0, 0, 100, 100), Window::BorderlessWindowMask);
    Window titled(QRectF(0, 0, 100, 100));
    panel.setIgnoresMouseEvents(true);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowTransparentForInput);
    panel.setOpaque(false);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    panel.setAlphaValue(0.6);
    EXPECT_DOUBLE_EQ(panel.alphaValue(), 0.6);
    panel.makeKeyAndOrderFront();
    EXPECT_FALSE(panel.isKeyWindow()); // borderless windows do not become key by default
    titled.makeKeyAndOrderFront();
    EXPECT_TRUE(titled.isKeyWindow());
    EXPECT_TRUE(titled.isMainWindow());
    titled.orderOut();
    // The panel is still on screen but cannot become key, so no window takes over.
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);

    Application::shared().setMouseLocationProviderForTesting([] { return QPointF(30, 40); });
    Window moved(QRectF(10, 10, 100, 100));
    // The screen position (30, 40) less the window's origin (10, 10).
    EXPECT_EQ(moved.mouseLocationOutsideOfEventStream(), QPointF(20, 30));
    // The application object is shared, so a provider left in place would answer in later tests
    // too.
    Application::shared().setMouseLocationProviderForTesting(nullptr);
}

TEST_F(UiTest, PatternBackgroundsTileFromTheBottomLeft)
{
    // The height of 7 is no multiple of the 4 pixel tile, so tiling from the top would put the red
    // pixel in row 3 and not in rows 6 and 2.
    Window window(QRectF(0, 0, 10, 7), Window::BorderlessWindowMask);
    QImage tile(4, 4, QImage::Format_ARGB32);
    tile.fill(Qt::white);
    tile.setPixelColor(0, 3, Qt::red); // the tile's bottom-left pixel
    window.setBackgroundPattern(tile);
    window.orderFront();
    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 6), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(4, 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::white));
}
