/*
 * Plays flip books in an image view and runs an Animator, both against the fixture's clock, so
 * that time passes without real waiting. A frame is a one-colour picture, and the frame on show is
 * read back from the colour of the view's image. Loop and rate settings are made before setAnimate
 * starts a run, and stopping one must leave no timer in the view's property or on the clock.
 */
#include "AnimationController.h"
#include "Animator.h"
#include "ImageView.h"
#include "NSImageViewAnimated.h"
#include "PersistentProperties.h"
#include "ToolkitTestSupport.h"

using namespace platform;

namespace {

QImage solid(QColor colour)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

const QList<QColor> kColours {Qt::red, Qt::green, Qt::blue};

// A picture in none of the three colours gives -1, which matches no expected frame.
int shownFrame(const ImageView &view)
{
    return int(kColours.indexOf(view.image().pixelColor(0, 0)));
}

} // namespace

TEST_F(AnimationTest, FlipBooksPlayOnceLoopOrBackAndForth)
{
    struct Case
    {
        bool loops, backAndForth;
        // Frame 0, shown at the start, is not listed. Back and forth with looping turns at both
        // ends without repeating them: 1, 2, 1, 0, 1. Without looping there is no way back, and
        // the run stays on frame 2.
        QList<int> shown; // after each tick
        bool stillAnimating;
    } cases[] = {
        {true, true, {1, 2, 1, 0, 1, 2, 1, 0, 1, 2}, true},
        {true, false, {1, 2, 0, 1, 2, 0, 1}, true},
        {false, false, {1, 2, 2, 2}, false},
        {false, true, {1, 2, 2}, false},
    };
    for (const Case &c : cases) {
        ImageView view(QRectF(0, 0, 10, 10));
        setFrameImages(&view, {solid(kColours[0]), solid(kColours[1]), solid(kColours[2])});
        setLoops(&view, c.loops);
        setLoopsBackAndForth(&view, c.backAndForth);
        setAnimate(&view, true);
        EXPECT_EQ(shownFrame(view), 0);
        QList<int> shown;
        for (qsizetype i = 0; i < c.shown.size(); ++i) {
            clock.advance(0.5); // the default rate
            shown << shownFrame(view);
        }
        EXPECT_EQ(shown, c.shown) << c.loops << c.backAndForth;
        EXPECT_EQ(animating(&view), c.stillAnimating);
        setAnimate(&view, false);
        EXPECT_FALSE(persistentPropertyForKey(&view, NSImageView_Animated_TimerKey).isValid());
        EXPECT_EQ(clock.pendingTimers(), 0);
    }
}

TEST_F(AnimationTest, FlipBookSettingsWaitForTheNextRun)
{
    ImageView view(QRectF(0, 0, 10, 10));
    setFrameImages(&view, {solid(kColours[0])});
    setAnimate(&view, true);
    EXPECT_FALSE(animating(&view)); // one frame is no animation

    setFrameImages(&view, {solid(kColours[0]), solid(kColours[1]), solid(kColours[2])});
    setLoops(&view, true);
    setRefreshRate(&view, 1.0);
    setAnimate(&view, true);
    setRefreshRate(&view, 0.1); // ignored while running
    EXPECT_DOUBLE_EQ(refreshRate(&view), 1.0);
    // At 1.0 seconds a frame, 0.9 falls just short of the first tick and the further 0.1 reaches
    // it.
    clock.advance(0.9);
    EXPECT_EQ(shownFrame(view), 0);
    clock.advance(0.1);
    EXPECT_EQ(shownFrame(view), 1);
    setAnimate(&view, false);
    EXPECT_EQ(shownFrame(view), 1); // stays on the frame it was on
}

TEST_F(AnimationTest, AnAnimatorHandsLinearProgressToItsController)
{
    struct Controller : AnimationController
    {
        QList<float> steps;
        void updateAnimation(float progress) override { steps << progress; }
    } controller;
    // An eased curve, so that shaped and raw progress differ: 5 ms into 200 ms must arrive as
    // 0.025.
    Animator animator(0.2, Animator::EaseInOut);
    animator.setAnimationController(&controller);
    animator.startAnimation();
    ASSERT_GE(controller.steps.size(), 3);
    EXPECT_FLOAT_EQ(controller.steps.first(), 0.0f);
    EXPECT_FLOAT_EQ(controller.steps.last(), 1.0f);
    // Linear: the second step is the elapsed share of the duration, unshaped.
    EXPECT_NEAR(controller.steps[1], 0.005 / 0.2, 1e-6);

    Animator silent(0.2, Animator::Linear);
    const double before = clock.monotonicSeconds();
    silent.startAnimation();
    // Even without a controller, startAnimation returns only after the whole duration has passed
    // on the clock.
    EXPECT_GE(clock.monotonicSeconds() - before, 0.2);
}
