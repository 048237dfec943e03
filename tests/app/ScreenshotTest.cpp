// The screenshot's wait for the program to come to rest.
#include "ShellFixture.h"

#include <Screenshot.h>

#include <View.h>
#include <Window.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace {

class ScreenshotTest : public ShellFixture
{
protected:
    // Lets the program work (queued events, the grids' timers on the manual clock) until it is at rest;
    // answers whether it came to rest.
    bool settle()
    {
        for (int turn = 0; turn < 100; ++turn) {
            QCoreApplication::processEvents();
            if (Screenshot::drawingSettled(controller.get()))
                return true;
            clock.advance(0.1);
            QThread::msleep(5);
        }
        return false;
    }
};

// A window shown over the main window (the full-screen browser opening) is blank until the window system has
// put it up and it has drawn: until then the picture would show nothing of it.
TEST_F(ScreenshotTest, AWindowJustShownHoldsThePictureBackUntilItHasDrawn)
{
    writeLibrary(3);
    start();
    ASSERT_TRUE(settle()) << "the main window never came to rest";

    platform::Window cover(QRectF(0, 0, 600, 400), platform::Window::BorderlessWindowMask);
    cover.setContentView(new platform::View(QRectF(0, 0, 600, 400)));
    cover.makeKeyAndOrderFront();
    EXPECT_FALSE(Screenshot::drawingSettled(controller.get())) << "the new window has not drawn yet";
    EXPECT_TRUE(settle());
    EXPECT_GT(cover.contentView()->drawCount(), 0);

    // A window placed wholly off every screen is never drawn, and never holds the picture back.
    platform::Window parked(QRectF(-5000, -5000, 200, 100), platform::Window::BorderlessWindowMask);
    parked.setContentView(new platform::View(QRectF(0, 0, 200, 100)));
    parked.orderFront();
    EXPECT_TRUE(settle());
}

} // namespace
