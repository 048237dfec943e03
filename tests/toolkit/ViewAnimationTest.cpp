/*
 * Checks view animations that move a snapshot in place of the real view. The usual order is
 * kxAnimationWillStart, kxSetProgress for each frame, kxAnimationDidEnd and
 * kxCleanupAfterAnimation; the tests call these by hand to look between the steps, or let
 * KXAnimation run them all. The snapshot is kept as a persistent property of the view under a key,
 * so its presence there tells whether an animation is under way. Further tests cover how snapshots
 * are captured and drawn, which area a move marks for redrawing, and how a scroll view is resized.
 */
#include "KXAnimation.h"
#include "KXViewRep.h"
#include "NSScrollViewAnimatedResize.h"
#include "NSViewAnimated.h"
#include "NSViewRepresentation.h"
#include "PersistentProperties.h"
#include "ScrollView.h"
#include "ToolkitTestSupport.h"
#include "Window.h"

using namespace platform;

namespace {

struct Scene
{
    Window window {QRectF(0, 0, 200, 100), Window::BorderlessWindowMask};
    SolidView *view = new SolidView(QRectF(10, 10, 40, 20), Qt::red);
    Scene()
    {
        window.setBackgroundColor(Qt::white);
        window.contentView()->addSubview(view);
        showAndExpose(window);
    }
    // Null before the animation starts and again after the cleanup.
    KXViewRep *rep() const { return storedViewRep(view, NSView_Animated_ViewRepKey); }
};

KXAnimationDictionary moving(View *view, KXAnimationEffect effect)
{
    KXAnimationDictionary d;
    d.target = view;
    d.effect = effect;
    // The start equals the frame Scene gives its view, and half-way between the two frames is (60,
    // 35).
    d.startFrame = QRectF(10, 10, 40, 20);
    d.endFrame = QRectF(110, 60, 40, 20);
    return d;
}

} // namespace

TEST_F(AnimationTest, SnapshotLifeCycleFollowsTheEffect)
{
    struct Case
    {
        KXAnimationEffect effect;
        float opacityAtStart, opacityHalfWay, opacityAtEnd;
        bool hiddenAfter;
    } cases[] = {
        {KXAnimation_EffectNone, 1.0f, 1.0f, 1.0f, false},
        {KXAnimation_EffectFadeIn, 0.0f, 0.5f, 1.0f, false},
        {KXAnimation_EffectFadeOut, 1.0f, 0.5f, 0.0f, true},
    };
    for (const Case &c : cases) {
        Scene s;
        const KXAnimationDictionary d = moving(s.view, c.effect);
        kxAnimationWillStart(s.view, d);
        KXViewRep *rep = s.rep();
        ASSERT_NE(rep, nullptr);
        EXPECT_TRUE(s.view->isHidden());
        EXPECT_EQ(rep->superview(), s.window.contentView());
        // The snapshot sits directly in front of the view it replaces, so it keeps the view's
        // place among its siblings.
        EXPECT_EQ(s.window.contentView()->subviews().indexOf(rep),
                  s.window.contentView()->subviews().indexOf(s.view) + 1);
        EXPECT_FLOAT_EQ(rep->opacity(), c.opacityAtStart);
        kxSetProgress(s.view, 0.5, d);
        EXPECT_FLOAT_EQ(rep->opacity(), c.opacityHalfWay);
        EXPECT_EQ(rep->frame(), QRectF(60, 35, 40, 20));
        EXPECT_EQ(s.view->frame(), QRectF(10, 10, 40, 20)); // the view itself waits, hidden
        // The real view jumps to the end frame here, while it is still hidden; only the cleanup
        // swaps it back in for the snapshot.
        kxAnimationDidEnd(s.view, d);
        EXPECT_FLOAT_EQ(rep->opacity(), c.opacityAtEnd);
        EXPECT_EQ(s.view->frame(), QRectF(110, 60, 40, 20));
        EXPECT_EQ(rep->frame(), QRectF(110, 60, 40, 20));
        kxCleanupAfterAnimation(s.view, d);
        // A faded-out view stays hidden, or it would reappear at full opacity once the snapshot is
        // gone.
        EXPECT_EQ(s.view->isHidden(), c.hiddenAfter);
        // From here on rep must not be used; the view no longer has a snapshot.
        EXPECT_EQ(s.rep(), nullptr);
        EXPECT_FALSE(hasPersistentProperties(s.view));
        EXPECT_EQ(s.window.contentView()->subviews(), QList<View *> {s.view});
    }
}

TEST_F(AnimationTest, UncachedViewsMoveThemselvesAndFramelessEntriesOnlyFade)
{
    Scene s;
    KXAnimationDictionary d = moving(s.view, KXAnimation_EffectNone);
    // Without a snapshot the view's own frame is animated, and it is not left hidden.
    d.dontCacheTarget = true;
    KXAnimation(0.1, d).animate();
    EXPECT_FALSE(s.view->isHidden());
    EXPECT_EQ(s.view->frame(), QRectF(110, 60, 40, 20));

    KXAnimationDictionary fade;
    fade.target = s.view;
    fade.effect = KXAnimation_EffectFadeOut;
    kxAnimationWillStart(s.view, fade);
    kxSetProgress(s.view, 0.25, fade);
    // The entry has no frames, so the snapshot stays where the first animation left the view. A
    // fade-out at 0.25 leaves 1 - 0.25 = 0.75.
    EXPECT_EQ(s.rep()->frame(), QRectF(110, 60, 40, 20));
    EXPECT_FLOAT_EQ(s.rep()->opacity(), 0.75f);
}

TEST_F(AnimationTest, AFadedSnapshotIsDrawnAtItsOpacityAndTheEndStateIsShown)
{
    Scene s;
    const KXAnimationDictionary d = moving(s.view, KXAnimation_EffectFadeIn);
    kxAnimationWillStart(s.view, d);
    kxSetProgress(s.view, 0.5, d);
    s.window.displayIfNeeded();
    QImage image = s.window.grab().toImage();
    // Half-way at (60, 35) in y-up window coordinates: Qt row 100 - 35 - 20 = 45.
    const QColor mid = image.pixelColor(70, 50);
    EXPECT_EQ(mid.red(), 255);
    EXPECT_NEAR(mid.green(), 128, 2); // red at half opacity over white
    // The view's own place covers Qt rows 70 to 89, since 100 - 10 - 20 = 70.
    EXPECT_EQ(image.pixelColor(15, 85), QColor(Qt::white)); // the hidden view left no trace
    kxAnimationDidEnd(s.view, d);
    kxCleanupAfterAnimation(s.view, d);
    image = s.window.grab().toImage();
    // The end frame (110, 60) starts at Qt row 100 - 60 - 20 = 20, so row 25 lies inside it.
    EXPECT_EQ(image.pixelColor(115, 25), QColor(Qt::red));
}

TEST_F(AnimationTest, SnapshotsAreAnchoredBottomLeftAndNeverScaled)
{
    Window window(QRectF(0, 0, 100, 100), Window::BorderlessWindowMask);
    window.setBackgroundColor(Qt::white);
    // The captured view: blue with a green strip along its top (y up) edge.
    auto *source = new SolidView(QRectF(0, 0, 20, 20), Qt::blue);
    source->addSubview(new SolidView(QRectF(0, 15, 20, 5), Qt::green));
    window.contentView()->addSubview(source);
    // The names describe the 20 x 20 image against the frame: here it is higher than its frame, in
    // the next one it is smaller.
    auto *larger = new KXViewRep(source);
    auto *smaller = new KXViewRep(source);
    larger->setFrame(QRectF(30, 0, 20, 10)); // half as high as the image: the green top is cut off
    smaller->setFrame(QRectF(60, 0, 30, 30));
    smaller->setBackgroundColor(QColor(Qt::yellow));
    window.contentView()->addSubview(larger);
    window.contentView()->addSubview(smaller);
    showAndExpose(window);
    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(35, 95), QColor(Qt::blue));
    // Row 89 is just above the frame, which is 10 high and starts at row 90; the image must not
    // spill out of it.
    EXPECT_EQ(image.pixelColor(35, 89), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(65, 82), QColor(Qt::green)); // the image top, 20 points up
    // Row 78 lies some 21 points up, past the image but within the 30-point frame.
    EXPECT_EQ(image.pixelColor(65, 78), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(65, 95), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(85, 95), QColor(Qt::yellow)); // beyond the image: the background
    EXPECT_EQ(image.pixelColor(65, 72), QColor(Qt::yellow));
}

TEST_F(AnimationTest, CaptureIncludesHiddenViewsAndFlagsTheViewMeanwhile)
{
    struct Watching : SolidView
    {
        using SolidView::SolidView;
        bool sawFlag = false;
        void drawRect(const QRectF &r) override
        {
            // Records whether the flag is set during the drawing itself; afterwards it is gone
            // again, as checked below.
            sawFlag = persistentPropertyForKey(this, NSView_Representation_CurrentlyBeingCaptured).isValid();
            SolidView::drawRect(r);
        }
    };
    Window window(QRectF(0, 0, 100, 100), Window::BorderlessWindowMask);
    auto *view = new Watching(QRectF(0, 0, 20, 10), Qt::blue);
    window.contentView()->addSubview(view);
    view->setHidden(true);
    showAndExpose(window);
    const QImage image = representationInRect(view, QRectF(0, 0, 20, 10));
    ASSERT_EQ(image.size(), QSize(20, 10));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_TRUE(view->sawFlag);
    EXPECT_FALSE(isCurrentlyBeingCaptured(view));
    EXPECT_TRUE(view->isHidden());
    // Asks Qt's own visibility as well, so the capture cannot have left the widget shown behind
    // the view's hidden state.
    EXPECT_FALSE(view->QWidget::isVisible());
}

TEST_F(AnimationTest, UnchangedFramesMarkNothing)
{
    Scene s;
    // Clears what is pending from showing the window, so that only the calls below can mark
    // anything.
    s.window.display();
    setFrameAndMarkForDisplayIfNeeded(s.view, s.view->frame());
    EXPECT_FALSE(s.window.viewsNeedDisplay());
    setFrameAndMarkForDisplayIfNeeded(s.view, QRectF(0, 0, 40, 20));
    // The union of the old frame (10, 10, 40, 20) and the new one: both the place left and the
    // place taken need drawing.
    EXPECT_EQ(s.window.contentView()->rectNeedingDisplay(), QRectF(0, 0, 50, 30));
}

TEST_F(AnimationTest, ScrollViewsResizeThemselvesUnderADocumentSnapshot)
{
    Window window(QRectF(0, 0, 300, 300), Window::BorderlessWindowMask);
    auto *scroll = new ScrollView(QRectF(0, 0, 100, 100));
    auto *document = new SolidView(QRectF(0, 0, 100, 400), Qt::gray, true);
    scroll->setDocumentView(document);
    window.contentView()->addSubview(scroll);
    showAndExpose(window);

    QList<QSizeF> layouts;
    KXAnimationDictionary d;
    d.target = scroll;
    d.startFrame = QRectF(0, 0, 100, 100);
    d.endFrame = QRectF(0, 0, 200, 150);
    d.documentViewBackgroundColor = QColor(Qt::black);
    d.documentViewUpdateFrame = [&](View *doc) {
        // Logs the content size at each layout, so the order of resizing and capturing can be read
        // off the list.
        layouts << scroll->contentSize();
        doc->setFrameSize(QSizeF(scroll->contentSize().width(), 400));
    };
    KXViewRep *snapshot = nullptr;
    // A target that is no view: it rides along in the same animation to look at the scroll view's
    // snapshot in mid-run, which cannot be done from outside while animate() is running.
    struct Probe : QObject, KXAnimationTarget
    {
        std::function<void()> fn;
        void kxSetProgress(double, const KXAnimationDictionary &) override { fn(); }
    } probe;
    probe.fn = [&] { snapshot = storedViewRep(scroll, NSScrollView_AnimatedResize_DocumentViewViewRepKey); };
    KXAnimationDictionary p;
    p.target = &probe;
    KXAnimation(0.1, {d, p}).animate();

    // Only compared with null: by now the scroll view no longer stores the snapshot, so the
    // pointer must not be followed.
    ASSERT_NE(snapshot, nullptr);
    ASSERT_GE(layouts.size(), 4);
    EXPECT_EQ(layouts.first(), QSizeF(200, 150)); // laid out for the larger size before the capture
    EXPECT_EQ(layouts.last(), QSizeF(200, 150)); // and once more after the final frame change
    EXPECT_EQ(scroll->frame(), QRectF(0, 0, 200, 150));
    EXPECT_EQ(storedViewRep(scroll, NSScrollView_AnimatedResize_DocumentViewViewRepKey), nullptr);
    EXPECT_EQ(document->subviews(), QList<View *> {});
}
