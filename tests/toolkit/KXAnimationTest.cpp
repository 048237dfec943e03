/*
 * Checks the animation on two levels: first the plain calculations, where a raw progress is shaped
 * by a curve and frames between two rectangles are worked out, then whole runs against a fixture
 * that supplies the clock and the list of sleeps. In a run, animate() returns only when the
 * animation is over, so the tests inspect the targets straight afterwards. The targets are
 * recorders that log protocol messages, views in a window, or an object that deletes another
 * target midway.
 */
#include "KXAnimation.h"
#include "ToolkitTestSupport.h"
#include "Window.h"

using namespace platform;

namespace {

// Records the protocol messages it receives.
class RecordingTarget : public QObject, public KXAnimationTarget
{
public:
    QStringList log;
    QList<double> progress;
    void kxAnimationWillStart(const KXAnimationDictionary &) override { log << "willStart"; }
    void kxSetProgress(double p, const KXAnimationDictionary &) override
    {
        // A run of progress messages leaves one log entry, so the order can be compared exactly
        // whatever the number of frames; the values themselves all go into progress.
        if (log.isEmpty() || log.last() != "progress")
            log << "progress";
        progress << p;
    }
    void kxAnimationDidEnd(const KXAnimationDictionary &) override { log << "didEnd"; }
    void kxCleanupAfterAnimation(const KXAnimationDictionary &) override { log << "cleanup"; }
};

// Sets just these three fields; the others keep the defaults of the dictionary type. The target
// may be null where only the curve matters, as in the adjustProgress() calls.
KXAnimationDictionary entry(QObject *target, KXAnimationCurve curve = KXAnimation_CurveLinear, bool bounce = false)
{
    KXAnimationDictionary d;
    d.target = target;
    d.curve = curve;
    d.curveBounceAtEnd = bounce;
    return d;
}

} // namespace

TEST(KXAnimationCurves, ShapedProgressFollowsTheCurves)
{
    // The expected values mirror each other: ease-in and ease-out at 0.5 add up to 1 (0.086813 +
    // 0.913187), and ease-in-ease-out at 0.25 is half the ease-in value, about 0.0434.
    struct Case
    {
        KXAnimationCurve curve;
        bool bounce;
        double p;
        double expected;
    } cases[] = {
        {KXAnimation_CurveEaseInEaseOut, false, 0.25, 0.043407},
        {KXAnimation_CurveEaseInEaseOut, false, 0.75, 0.956593},
        {KXAnimation_CurveEaseInEaseOut, false, 0.0, 0.0},
        {KXAnimation_CurveEaseInEaseOut, false, 1.0, 1.0},
        {KXAnimation_CurveEaseIn, false, 0.5, 0.086813},
        {KXAnimation_CurveEaseOut, false, 0.5, 0.913187},
        {KXAnimation_CurveLinear, false, 0.3, 0.3},
        // The bounce: the way is done at 40 %, falls back to 80 % at 70 % and returns by the end.
        {KXAnimation_CurveLinear, true, 0.2, 0.5},
        {KXAnimation_CurveLinear, true, 0.4, 1.0},
        {KXAnimation_CurveLinear, true, 0.7, 0.8},
        {KXAnimation_CurveLinear, true, 1.0, 1.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(KXAnimation::adjustProgress(c.p, entry(nullptr, c.curve, c.bounce)), c.expected, 1e-6)
            << c.curve << " " << c.bounce << " " << c.p;
    EXPECT_NEAR(KXAnimation::curveFunctionCoefficientWithEasement(7.5), 1.034945, 1e-6);
}

TEST(KXAnimationCurves, FramesAreWholePointsRoundedAwayFromZero)
{
    // Halfway, the size is 10.5 and becomes 11; in the next check x is -5.5 and becomes -6, where
    // rounding half up would give -5.
    EXPECT_EQ(KXAnimation::frameForAnimationWithStartFrame(QRectF(0, 0, 10, 10), QRectF(0, 0, 11, 11), 0.5),
              QRectF(0, 0, 11, 11));
    EXPECT_EQ(KXAnimation::frameForAnimationWithStartFrame(QRectF(0, 0, 10, 10), QRectF(-11, 30, 10, 10), 0.5),
              QRectF(-6, 15, 10, 10));
    EXPECT_EQ(KXAnimation::frameForAnimationWithStartFrame(QRectF(1, 2, 3, 4), QRectF(101, 202, 303, 404), 0.0),
              QRectF(1, 2, 3, 4));
}

TEST_F(AnimationTest, TargetsGetTheMessagesInOrderOverTheWholeDuration)
{
    RecordingTarget a, b;
    KXAnimation animation(0.25, {entry(&a), entry(&b)});
    const double start = clock.monotonicSeconds();
    animation.animate();
    EXPECT_GE(clock.monotonicSeconds() - start, 0.25);
    EXPECT_FALSE(animation.animating());
    for (RecordingTarget *t : {&a, &b}) {
        EXPECT_EQ(t->log, (QStringList {"willStart", "progress", "didEnd", "cleanup"}));
        // 0.25 s at 0.01 s a frame makes about 25 frames, so 20 leaves some slack.
        ASSERT_GE(t->progress.size(), 20);
        for (qsizetype i = 1; i < t->progress.size(); ++i)
            EXPECT_LT(t->progress[i - 1], t->progress[i]);
        // Progress 1.0 is not delivered as a message; the end is announced by didEnd.
        EXPECT_LT(t->progress.last(), 1.0);
    }
    for (double s : sleeps)
        EXPECT_DOUBLE_EQ(s, 0.01); // the default refresh rate, 10000 microseconds
}

TEST_F(AnimationTest, ZeroDurationDrawsNoFrameButEndsAndCleansUp)
{
    RecordingTarget target;
    KXAnimation animation(0.0, entry(&target));
    animation.animate();
    EXPECT_EQ(target.log, (QStringList {"willStart", "didEnd", "cleanup"}));
    EXPECT_TRUE(sleeps.isEmpty());
}

TEST_F(AnimationTest, EachTargetWindowIsDrawnOncePerFrame)
{
    Window window(QRectF(0, 0, 200, 100), Window::BorderlessWindowMask);
    auto *left = new SolidView(QRectF(0, 0, 50, 50), Qt::red);
    auto *right = new SolidView(QRectF(100, 0, 50, 50), Qt::blue);
    window.contentView()->addSubview(left);
    window.contentView()->addSubview(right);
    showAndExpose(window);
    // Gets one progress message per frame, which makes its list the frame counter for the limits
    // below.
    RecordingTarget notAView;
    KXAnimationDictionary moveLeft = entry(left);
    moveLeft.dontCacheTarget = true;
    moveLeft.startFrame = QRectF(0, 0, 50, 50);
    moveLeft.endFrame = QRectF(0, 50, 50, 50);
    KXAnimationDictionary moveRight = moveLeft;
    moveRight.target = right;
    moveRight.startFrame = QRectF(100, 0, 50, 50);
    moveRight.endFrame = QRectF(100, 50, 50, 50);
    KXAnimation animation(0.1, {moveLeft, moveRight, entry(&notAView)});
    // Two views in the same window give one entry, and the target that is no view adds none.
    EXPECT_EQ(KXAnimation::windowsForTargetsOfAnimations(animation.animations()), QList<Window *> {&window});
    const int before = window.displayCount();
    const int leftBefore = left->drawCount();
    animation.animate();
    // At most one display before the first frame, one per frame and one for the end state, however
    // many targets share the window; frames where something moved are all drawn.
    const qsizetype frames = notAView.progress.size();
    // For ten frames the bounds are 9 and 12 displays, while a display for each moving view would
    // come to about 20.
    EXPECT_LE(window.displayCount() - before, frames + 2);
    EXPECT_GE(window.displayCount() - before, frames - 1);
    EXPECT_LE(left->drawCount() - leftBefore, frames + 2);
    EXPECT_EQ(left->frame(), QRectF(0, 50, 50, 50));
    EXPECT_EQ(right->frame(), QRectF(100, 50, 50, 50));
}

TEST_F(AnimationTest, ATargetDestroyedDuringTheRunIsLeftAlone)
{
    auto *doomed = new RecordingTarget;
    struct Killer : QObject, KXAnimationTarget
    {
        RecordingTarget *victim;
        void kxSetProgress(double, const KXAnimationDictionary &) override
        {
            delete victim;
            // Later frames come here again, and deleting a null pointer does nothing.
            victim = nullptr;
        }
    } killer;
    killer.victim = doomed;
    // The killer is listed ahead of its victim, so the victim's entry is still in the animation
    // when the object goes away.
    KXAnimation animation(0.05, {entry(&killer), entry(doomed)});
    animation.animate(); // must not touch the deleted target
    EXPECT_EQ(killer.victim, nullptr);
}
