#include "KXPopupWindow.h"
#include "DarkWindow.h"
#include "KXPopupWindowParentWindow.h"
#include "NSWindowDarken.h"

#include <Application.h>
#include <ManualClock.h>
#include <Screen.h>
#include <View.h>
#include <platform/ui/Event.h>

#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace kx_popup_window_test {

class ClickView : public platform::View
{
public:
    using platform::View::View;
    int clicks = 0;
    void mouseDown(const platform::Event &) override { ++clicks; }
};

class PopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
        platform::Application::shared().setActiveForTesting(true);
        parent.setContentView(content);
        parent.orderFront();
    }
    void TearDown() override
    {
        popup.closeWithAnimation(false);
        other.closeWithAnimation(false);
        platform::Application::shared().setActiveForTesting(std::nullopt);
        platform::Screen::setQtScreenGeometriesForTesting({});
    }
    KXPopupWindowParentWindow parent {QRectF(100, 100, 400, 300),
                                      platform::Window::TitledWindowMask | platform::Window::ClosableWindowMask};
    ClickView *content = new ClickView(QRectF(0, 0, 400, 300));
    KXPopupWindow popup {QRectF(0, 0, 200, 100), platform::Window::TitledWindowMask};
    KXPopupWindow other {QRectF(0, 0, 50, 50)};
};

TEST_F(PopupTest, OpenAndCloseStateTable)
{
    EXPECT_EQ(popup.styleMask(), unsigned(platform::Window::BorderlessWindowMask));
    EXPECT_FALSE(popup.closeWithAnimation(false));

    // step: action, expected answer, parent alpha, popup alpha, open popup of the parent, dark window
    EXPECT_TRUE(popup.openWithParentWindow(&parent, false));
    EXPECT_DOUBLE_EQ(parent.alphaValue(), 0.6);
    EXPECT_DOUBLE_EQ(popup.alphaValue(), 1.0);
    EXPECT_EQ(parent.currentPopupWindow(), &popup);
    EXPECT_EQ(popup.popupParentWindow(), &parent);
    EXPECT_TRUE(darkWindowOpen(&parent));
    EXPECT_TRUE(parent.childWindows().contains(&popup));

    EXPECT_FALSE(popup.openWithParentWindow(&parent, false)); // already open
    EXPECT_FALSE(other.openWithParentWindow(&parent, false)); // the parent shows one already
    EXPECT_EQ(parent.currentPopupWindow(), &popup);
    EXPECT_EQ(other.popupParentWindow(), nullptr);

    EXPECT_TRUE(popup.closeWithAnimation(false));
    EXPECT_DOUBLE_EQ(parent.alphaValue(), 1.0);
    EXPECT_DOUBLE_EQ(popup.alphaValue(), 0.0);
    EXPECT_EQ(parent.currentPopupWindow(), nullptr);
    EXPECT_FALSE(darkWindowOpen(&parent));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(popup.closeWithAnimation(false));

    EXPECT_TRUE(other.openWithParentWindow(&parent, false)); // can be reused by another popup
}

TEST_F(PopupTest, CentresOnTheParentAndFollowsIt)
{
    popup.openWithParentWindow(&parent, false);
    const auto expectCentred = [&] {
        const QRectF live = parent.liveFrame();
        EXPECT_EQ(popup.frame().topLeft(),
                  QPointF(live.x() + std::floor((live.width() - 200) * 0.5),
                          live.y() + std::floor((live.height() - 100) * 0.5)));
        EXPECT_EQ(darkWindowOf(&parent)->frame(), live);
    };
    expectCentred();
    parent.setFrame(QRectF(50, 60, 501, 333));
    expectCentred();
    parent.setFrameOrigin(QPointF(10, 20));
    expectCentred();
    // A popup larger than its parent sits at a negative offset.
    parent.setFrame(QRectF(300, 300, 151, 51));
    EXPECT_EQ(popup.frame().topLeft(), QPointF(300 + std::floor(-49 * 0.5), 300 + std::floor(-49 * 0.5)));
}

TEST_F(PopupTest, ParentIsBlockedWhileThePopupIsOpen)
{
    const platform::Event click(platform::Event::LeftMouseDown, QPointF(20, 20), 0, &parent);
    parent.sendEvent(click);
    const int before = content->clicks;
    popup.openWithParentWindow(&parent, false);
    parent.sendEvent(click);
    EXPECT_EQ(content->clicks, before);
    EXPECT_FALSE(parent.canBecomeKeyWindow());
    // The window manager's close, maximise and minimise buttons do nothing meanwhile.
    const QRectF frame = parent.frame();
    parent.windowHandle()->close();
    parent.windowHandle()->showMaximized();
    parent.windowHandle()->showMinimized();
    QCoreApplication::processEvents();
    parent.zoom();
    EXPECT_TRUE(parent.isVisible());
    EXPECT_FALSE(parent.isMiniaturized());
    EXPECT_EQ(parent.frame(), frame);
    EXPECT_EQ(parent.currentPopupWindow(), &popup);

    // The click that activates the application still arrives.
    platform::Application::shared().setActiveForTesting(false);
    parent.sendEvent(click);
    EXPECT_EQ(content->clicks, before + 1);
    platform::Application::shared().setActiveForTesting(true);

    popup.closeWithAnimation(false);
    parent.sendEvent(click);
    EXPECT_EQ(content->clicks, before + 2);
    EXPECT_TRUE(parent.canBecomeKeyWindow());
}

// File > Close Window on the popup ends it as its own buttons do: the parent is lit again and takes clicks.
TEST_F(PopupTest, ClosedAsAWindowThePopupLetsItsParentGo)
{
    const platform::Event click(platform::Event::LeftMouseDown, QPointF(20, 20), 0, &parent);
    int closed = 0;
    QObject::connect(&popup, &platform::Window::willClose, &popup, [&] { ++closed; });
    ASSERT_TRUE(popup.openWithParentWindow(&parent, false));
    popup.performClose();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(parent.currentPopupWindow(), nullptr);
    EXPECT_DOUBLE_EQ(parent.alphaValue(), 1.0);
    const int before = content->clicks;
    parent.sendEvent(click);
    EXPECT_EQ(content->clicks, before + 1);
    EXPECT_TRUE(parent.canBecomeKeyWindow());
    // And it opens again.
    EXPECT_TRUE(popup.openWithParentWindow(&parent, false));
}

TEST_F(PopupTest, AnimatedFadeRunsOnTheClockAndEndsAtTheTableValues)
{
    platform::ManualClock clock;
    platform::ManualClock::Installer installer {clock};
    QList<std::pair<double, double>> seen;
    KXPopupWindow::setFadeStepHookForTesting([&] {
        seen.append({parent.alphaValue(), popup.alphaValue()});
        clock.advance(0.05);
    });
    parent.setAlphaValue(0.8);
    popup.openWithParentWindow(&parent, true);
    ASSERT_GE(seen.size(), 3); // p = 0, 1/3, 2/3 (and 1 unless rounding passes it)
    EXPECT_NEAR(seen[1].first, 1.0 - 0.4 / 3, 1e-9);
    EXPECT_NEAR(seen[1].second, 1.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(parent.alphaValue(), 0.6);
    EXPECT_DOUBLE_EQ(popup.alphaValue(), 1.0);
    seen.clear();
    popup.closeWithAnimation(true);
    EXPECT_NEAR(seen[1].first, 0.6 + 0.4 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(parent.alphaValue(), 1.0); // whatever it was before opening
    EXPECT_DOUBLE_EQ(popup.alphaValue(), 0.0);
    KXPopupWindow::setFadeStepHookForTesting(nullptr);
}

// The fade's loop turns far more often than a screen shows frames: the windows are given one value a frame,
// every frame, rather than one each turn.
TEST_F(PopupTest, AnimatedFadeGivesTheWindowsOneValueAFrame)
{
    platform::ManualClock clock;
    platform::ManualClock::Installer installer {clock};
    QList<double> values;
    KXPopupWindow::setFadeStepHookForTesting([&] {
        if (values.isEmpty() || values.last() != popup.alphaValue())
            values.append(popup.alphaValue());
        clock.advance(0.001);
    });
    popup.openWithParentWindow(&parent, true);
    KXPopupWindow::setFadeStepHookForTesting(nullptr);
    // 0.15 s at 60 frames a second, from the first value at 0.
    EXPECT_GE(values.size(), 9);
    EXPECT_LE(values.size(), 10);
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i] - values[i - 1], 1.0 / 60 / KXPopupWindow::FadeDuration + 0.01) << "a frame missed";
    EXPECT_DOUBLE_EQ(popup.alphaValue(), 1.0);
}

TEST_F(PopupTest, APopupResizedBeforeItWasEverShownOpensAtItsNewSize)
{
    // A guide step lays its window out for the page before the window is first shown.
    KXPopupWindow fresh {QRectF(0, 0, 420, 300)};
    fresh.setFrame(QRectF(0, 0, 460, 330), false);
    EXPECT_TRUE(fresh.openWithParentWindow(&parent, false));
    EXPECT_EQ(fresh.frame().size(), QSizeF(460, 330));
    fresh.closeWithAnimation(false);
}

} // namespace kx_popup_window_test
