#include "NSWindowDarken.h"
#include "DarkWindow.h"

#include <Screen.h>
#include <Window.h>

#include <gtest/gtest.h>

namespace {

class DarkenTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)}); }
    void TearDown() override { platform::Screen::setQtScreenGeometriesForTesting({}); }
    platform::Window window {QRectF(100, 100, 400, 300)};
};

TEST_F(DarkenTest, OpenAndCloseKeepOneDarkWindowBehindTheWindow)
{
    closeDarkWindow(&window); // nothing open: nothing happens
    EXPECT_FALSE(darkWindowOpen(&window));

    openDarkWindow(&window);
    DarkWindow *first = darkWindowOf(&window);
    ASSERT_NE(first, nullptr);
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
    EXPECT_EQ(dark->attachedWindow(), nullptr);
    EXPECT_FALSE(dark->isVisible());
    EXPECT_TRUE(darkWindowOpen(&window)); // stays in the table until undarkened
    undarken(&window);
    EXPECT_FALSE(darkWindowOpen(&window));
}

} // namespace
