/*
 * Checks an animation that moves views along paths while fading them, first by asking it for
 * frames and opacities at chosen progress values, then by whole runs. Two progress marks bound the
 * fades, and the linear and Bézier paths cover their distance between the marks. The runs use the
 * fixture's manual clock, and startAnimation has finished when it returns, so the end state is
 * checked straight after it.
 */
#include "MGViewAnimation.h"
#include "MGImageView.h"
#include "ToolkitTestSupport.h"
#include "Window.h"

using namespace platform;

namespace {

MGViewAnimationDictionary item(QObject *target, QRectF start, QRectF end, const QString &type = QString())
{
    return {target, start, end, type};
}

void expectRect(const QRectF &actual, const QRectF &expected, double tolerance = 0.01)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace

TEST_F(AnimationTest, PathsAndFadesFollowTheMarks)
{
    View view(QRectF(0, 0, 10, 10));
    MGViewAnimation animation({item(&view, QRectF(100, 50, 20, 20), QRectF(300, 50, 40, 20))}, false);
    animation.setFadeInUntilProgressMark(0.15f);
    animation.setFadeOutAtProgressMark(0.85f);
    struct Case
    {
        float p;
        float opacity;
        QRectF linear;
    } cases[] = {
        {0.075f, 0.5f, {100, 50, 20, 20}},
        {0.5f, 1.0f, {200, 50, 30, 20}},
        {0.925f, 0.5f, {300, 50, 40, 20}},
    };
    for (const Case &c : cases) {
        // The qualified call runs the base class's version, whatever MGViewAnimation overrides.
        // With the marks at 0.15 and 0.85, progress 0.075 gives 0.075 / 0.15 = 0.5 and 0.925 gives
        // (1 - 0.925) / 0.15 = 0.5.
        animation.Animation::setCurrentProgress(c.p);
        EXPECT_NEAR(animation.currentValue(), c.opacity, 1e-5) << c.p;
        // Outside the marks the view stands still at its start or end; 0.5 is (0.5 - 0.15) / 0.7,
        // half the way.
        expectRect(animation.frameForLinearView(&view, c.p), c.linear);
    }
    // The arc ignores the marks and rises 200 points at mid-way (to the rounding of its degree factor).
    expectRect(animation.frameForArcView(&view, 0.5f), QRectF(200, 250, 30, 20));
    // 180 * 0.017453 falls just short of pi, so the sine adds about 0.0105 points, more than the
    // tolerance of 0.01.
    expectRect(animation.frameForArcView(&view, 0.0f), QRectF(100, 50 + 200 * std::sin(180 * 0.017453f), 20, 20));
    // Bézier from (100, 50) to (300, 50): control points (200, -16.67) and (300, 116.67).
    const float t = 0.5f;
    // Turns the curve parameter back into a progress, here 0.5. The weights 1/8, 3/8, 3/8 and 1/8
    // are the cubic's at t = 0.5 and give (237.5, 50).
    const float p = 0.15f + t * 0.7f;
    const double x = 0.125 * 100 + 0.375 * 200 + 0.375 * 300 + 0.125 * 300;
    const double y = 0.125 * 50 + 0.375 * (50 - 200.0 / 3) + 0.375 * (50 + 200.0 / 3) + 0.125 * 50;
    expectRect(animation.frameForBezierView(&view, p), QRectF(x, y, 30, 20));
    // Reversed: both control points to the lower left of the start.
    const double rx = 0.125 * 100 + 0.375 * 0 + 0.375 * -100 + 0.125 * 300;
    const double ry = 0.125 * 50 + 0.375 * (50 - 200.0 / 3) + 0.375 * (50 - 200.0 / 3) + 0.125 * 50;
    // The same weights now give (12.5, 0), well left of the start.
    expectRect(animation.frameForBezierViewReversed(&view, p), QRectF(rx, ry, 30, 20));
    expectRect(animation.frameForBezierView(&view, 0.1f), QRectF(100, 50, 20, 20));
}

TEST_F(AnimationTest, ItemsAreNormalisedWhenAdded)
{
    View view(QRectF(5, 6, 7, 8));
    QObject notAView;
    MGViewAnimationDictionary bare;
    bare.target = &view;
    // Three items go in and one stays: a target that is no View and a missing target are dropped.
    MGViewAnimation animation({bare, MGViewAnimationDictionary {&notAView, {}, {}, {}}, {}}, false);
    ASSERT_EQ(animation.viewAnimations().size(), 1);
    EXPECT_EQ(animation.viewAnimations()[0].animationType, KXAnimationLinearType);
    // An item without frames takes the view's current frame for both ends, so it does not move.
    EXPECT_EQ(animation.originalFrameForView(&view), QRectF(5, 6, 7, 8));
    EXPECT_EQ(animation.destinationFrameForView(&view), QRectF(5, 6, 7, 8));
    EXPECT_EQ(animation.originalFrameForView(&notAView), QRectF());
}

TEST_F(AnimationTest, ARunMovesItemsAndFadesOnlyPlainImageViews)
{
    Window window(QRectF(0, 0, 400, 300), Window::BorderlessWindowMask);
    // Tells the exact class from inheritance: only a plain MGImageView is faded.
    struct Subclass : MGImageView
    {
        using MGImageView::MGImageView;
    };
    auto *plain = new MGImageView(QRectF(0, 0, 10, 10));
    auto *derived = new Subclass(QRectF(0, 0, 10, 10));
    auto *other = new View(QRectF(0, 0, 10, 10));
    for (View *v : {static_cast<View *>(plain), static_cast<View *>(derived), other})
        window.contentView()->addSubview(v);
    showAndExpose(window);
    MGViewAnimation animation({item(plain, QRectF(0, 0, 10, 10), QRectF(100, 0, 10, 10), KXAnimationArcType),
                               item(derived, QRectF(0, 0, 10, 10), QRectF(0, 100, 10, 10), QStringLiteral("zigzag")),
                               item(other, QRectF(0, 0, 10, 10), QRectF(50, 50, 10, 10))},
                              false);
    animation.setDuration(0.2);
    animation.setFadeOutAtProgressMark(0.5f);
    animation.startAnimation();
    expectRect(plain->frame(), QRectF(100, 0, 10, 10), 0.01);
    EXPECT_EQ(derived->frame(), QRectF(0, 100, 10, 10)); // unknown path type: straight line
    EXPECT_EQ(other->frame(), QRectF(50, 50, 10, 10));
    EXPECT_FLOAT_EQ(plain->alpha(), 0.0f); // faded out at the end
    EXPECT_FLOAT_EQ(derived->alpha(), 0.0f); // never touched: still its initial value
}

TEST_F(AnimationTest, TheAnimationLayerCoversTheMainWindowAndLetsClicksThroughAfterwards)
{
    Window main(QRectF(50, 60, 300, 200));
    main.makeKeyAndOrderFront();
    auto *image = new MGImageView(QRectF(0, 0, 10, 10));
    MGViewAnimation animation({item(image, QRectF(0, 0, 10, 10), QRectF(100, 100, 10, 10))}, true);
    animation.setDuration(0.1);
    ASSERT_NE(animation.animationLayer(), nullptr);
    // The test adds the image to no window; constructing the animation has put it into the layer.
    EXPECT_EQ(image->window(), animation.animationLayer());
    animation.startAnimation();
    EXPECT_EQ(animation.animationLayer()->frame(), QRectF(50, 60, 300, 200));
    EXPECT_TRUE(animation.animationLayer()->isVisible());
    EXPECT_TRUE(animation.animationLayer()->ignoresMouseEvents());
    EXPECT_EQ(image->frame(), QRectF(100, 100, 10, 10));
}
