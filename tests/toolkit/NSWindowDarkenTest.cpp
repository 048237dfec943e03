/*
 * Checks the dark window that is attached as a child behind a window, and the alpha that darkening
 * changes. Opening and closing handle just the dark window, while darkenByAmount and undarken also
 * set and restore the window's alpha. Much of it is about lifetime: either of the two windows may
 * be closed or destroyed first, and the link between them must not dangle.
 */
#include "NSWindowDarken.h"
#include "DarkWindow.h"
#include "KXPopupWindow.h"
#include "KXPopupWindowParentWindow.h"

#include <Screen.h>
#include <Window.h>

#include <QPointer>

#include <memory>

#include <gtest/gtest.h>

namespace {

class DarkenTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)}); }
    void TearDown() override { platform::Screen::setQtScreenGeometriesForTesting({}); }
    // Members are built before SetUp and destroyed after TearDown, so this window exists before
    // the test screen is set and outlasts it.
    platform::Window window {QRectF(100, 100, 400, 300)};
};

TEST_F(DarkenTest, OpenAndCloseKeepOneDarkWindowBehindTheWindow)
{
    closeDarkWindow(&window); // nothing open: nothing happens
    EXPECT_FALSE(darkWindowOpen(&window));

    openDarkWindow(&window);
    DarkWindow *first = darkWindowOf(&window);
    ASSERT_NE(first, nullptr);
    // Opening twice must hand back the same dark window, not stack a second one.
    openDarkWindow(&window);
    EXPECT_EQ(darkWindowOf(&window), first);
    EXPECT_TRUE(first->ignoresMouseEvents());
    EXPECT_FALSE(first->hasShadow());
    EXPECT_EQ(first->backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(first->frame(), window.liveFrame());
    EXPECT_EQ(window.childWindows(), QList<platform::Window *>({first}));

    closeDarkWindow(&window);
    EXPECT_FALSE(darkWindowOpen(&window));
    EXPECT_TRUE(window.childWindows().isEmpty());
}

TEST_F(DarkenTest, DarkWindowFollowsMovesAndResizes)
{
    window.orderFront();
    openDarkWindow(&window);
    window.setFrame(QRectF(150, 120, 500, 350));
    EXPECT_EQ(darkWindowOf(&window)->frame(), window.liveFrame());
    window.setFrameOrigin(QPointF(20, 30));
    EXPECT_EQ(darkWindowOf(&window)->frame(), window.liveFrame());
    closeDarkWindow(&window);
}

TEST_F(DarkenTest, DarkenRemembersTheAlphaFromBeforeTheFirstCall)
{
    window.setAlphaValue(0.9);
    // step: amount to darken by (negative: undarken), expected alpha, expected dark window
    const struct
    {
        double amount;
        double alpha;
        bool dark;
    } steps[]
        = {{0.4, 0.6, true}, {0.5, 0.5, true}, {-1, 0.9, false}, {-1, 0.9, false}, {0.2, 0.8, true}, {-1, 0.9, false}};
    // Darkening sets the alpha to 1 - amount, not to the old alpha less the amount: 0.4 gives 0.6,
    // then 0.5 gives 0.5. Undarkening returns to 0.9; had the second call stored the alpha again,
    // it would return to 0.6. A second undarken changes nothing.
    for (const auto &s : steps) {
        if (s.amount < 0)
            undarken(&window);
        else
            darkenByAmount(&window, float(s.amount));
        EXPECT_NEAR(window.alphaValue(), s.alpha, 1e-6) << s.amount;
        EXPECT_EQ(darkWindowOpen(&window), s.dark) << s.amount;
    }
}

TEST_F(DarkenTest, ClosingTheDarkenedWindowDetachesItsDarkWindow)
{
    window.orderFront();
    darkenByAmount(&window, 0.4f);
    DarkWindow *dark = darkWindowOf(&window);
    window.closeWindow();
    // Closing only detaches and hides the dark window; it is not destroyed, so the pointer may
    // still be used here.
    EXPECT_EQ(dark->attachedWindow(), nullptr);
    EXPECT_FALSE(dark->isVisible());
    EXPECT_TRUE(darkWindowOpen(&window)); // stays in the table until undarkened
    undarken(&window);
    EXPECT_FALSE(darkWindowOpen(&window));
}

TEST_F(DarkenTest, AWindowDestroyedWhileDarkenedTakesItsDarkWindowWithIt)
{
    // However the window was darkened: by a popup over it (quitting with a popup open), or directly, where
    // the window's property table hears of its destruction before the dark window does.
    enum How { Popup, Open, Darken };
    for (How how : {Popup, Open, Darken}) {
        auto parent = std::make_unique<KXPopupWindowParentWindow>(QRectF(100, 100, 400, 300));
        parent->orderFront();
        KXPopupWindow popup(QRectF(0, 0, 200, 100));
        if (how == Popup)
            ASSERT_TRUE(popup.openWithParentWindow(parent.get(), false));
        else if (how == Open)
            openDarkWindow(parent.get());
        else
            darkenByAmount(parent.get(), 0.4f);
        // A QPointer turns null when its object is destroyed, which is how the deletion is seen
        // after the reset below.
        QPointer<DarkWindow> dark = darkWindowOf(parent.get());
        ASSERT_TRUE(dark) << how;
        ASSERT_EQ(dark->attachedWindow(), parent.get()) << how;

        parent.reset();
        EXPECT_TRUE(dark.isNull()) << how;
        // Only the Popup case ever set this parent; there the popup outlives it and must have let
        // go of it.
        EXPECT_EQ(popup.popupParentWindow(), nullptr) << how;
    }
}

TEST_F(DarkenTest, ADarkWindowDestroyedFirstLeavesItsWindow)
{
    window.orderFront();
    darkenByAmount(&window, 0.4f);
    // Unlike closing the darkened window, destroying the dark window itself also clears the entry
    // that darkWindowOpen looks at.
    delete darkWindowOf(&window);
    EXPECT_FALSE(darkWindowOpen(&window));
    EXPECT_TRUE(window.childWindows().isEmpty());
    // The window goes on as before: it can be darkened again and closes its new dark window.
    darkenByAmount(&window, 0.4f);
    ASSERT_TRUE(darkWindowOpen(&window));
    EXPECT_EQ(window.childWindows(), QList<platform::Window *>({darkWindowOf(&window)}));
    closeDarkWindow(&window);
    EXPECT_TRUE(window.childWindows().isEmpty());
}

} // namespace
