/*
 * Runs a view animation on a manual clock, so that frames arrive when the test advances the time
 * and not in real time. One animation moves and fades out a view to its end; a second brings the
 * same view back and is stopped from its own progress handler.
 */
#include "ViewAnimation.h"
#include "ManualClock.h"
#include "UiTestSupport.h"
#include "Window.h"

using namespace platform;

TEST_F(UiTest, ViewAnimationRunsOnClockTimersAndEndsOrStops)
{
    ManualClock clock;
    ManualClock::Installer installed(clock);
    Window window(QRectF(0, 0, 300, 200));
    View *view = new View(QRectF(0, 0, 10, 10));
    window.contentView()->addSubview(view);

    ViewAnimation animation(1.0, Animation::Linear);
    // Four frames in one second put the steps 0.25 apart, hence the five progress values from 0 to
    // 1.
    animation.setFrameRate(4);
    animation.addTarget({view, nullptr, std::nullopt, QRectF(100, 40, 30, 10), ViewAnimation::FadeOut});
    QList<double> progress;
    QList<bool> completions;
    animation.setProgressHandler([&](double p, double) { progress << p; });
    animation.setCompletionHandler([&](bool finished) { completions << finished; });

    animation.startAnimation();
    EXPECT_TRUE(animation.isAnimating()); // start returns at once
    clock.advance(0.5);
    // Half-way from (0, 0, 10, 10): the width, for example, is 10 + (30 - 10) / 2 = 20.
    EXPECT_EQ(view->frame(), QRectF(50, 20, 20, 10));
    EXPECT_FALSE(view->isHidden());
    clock.advance(0.6);
    EXPECT_EQ(progress, QList<double>({0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(view->frame(), QRectF(100, 40, 30, 10));
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(completions, QList<bool>({true}));
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Stopped half-way, the view stays where it is and no frame follows.
    ViewAnimation back(1.0, Animation::Linear);
    back.setFrameRate(4);
    // Without a start frame the view sets out from where it is, (100, 40, 30, 10), so half-way is
    // (50, 20, 20, 10) again.
    back.addTarget({view, nullptr, std::nullopt, QRectF(0, 0, 10, 10), ViewAnimation::FadeIn});
    back.setCompletionHandler([&](bool finished) { completions << finished; });
    back.setProgressHandler([&](double p, double) {
        if (p >= 0.5)
            back.stopAnimation();
    });
    back.startAnimation();
    EXPECT_FALSE(view->isHidden());
    clock.advance(2.0);
    EXPECT_EQ(view->frame(), QRectF(50, 20, 20, 10));
    EXPECT_EQ(completions, QList<bool>({true, false}));
    EXPECT_FALSE(back.isAnimating());
}
