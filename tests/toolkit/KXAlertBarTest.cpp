/*
 * Follows alert bars from their creation through a controller's queue to their removal, checking
 * delegate calls, frames, drawing and lifetime. The first entry of the queue is the bar on show,
 * and adding, inserting, replacing or removing entries opens, closes or cross-fades bars to keep
 * it so. One RecordingDelegate serves both the bars and the controller, so a single log gives the
 * order of calls across the two. Animations run to their end on the fixture's clock inside the
 * queue call, so the log can be read as soon as that call returns. Time-outs, by contrast, need a
 * turn of the event loop.
 */
#include "KXAlertBar.h"
#include "KXAlertBarButton.h"
#include "KXAlertBarController.h"
#include "KXAlertBarControllerDelegate.h"
#include "KXAlertBarDelegate.h"
#include "KXAlertBarTextField.h"
#include "KXAlertBarView.h"
#include "KXViewShadowView.h"
#include "ToolkitTestSupport.h"
#include "Window.h"

#include <QTimer>
#include <numeric>

using namespace platform;

namespace kx_alert_bar_test {

// Writes every call it gets, with the bar's text, so a test can check the order of the calls.
class RecordingDelegate : public KXAlertBarDelegate, public KXAlertBarControllerDelegate
{
public:
    QStringList log;
    // While false, positionAlertBar leaves origin and width as it got them, and the bar opens at
    // (0, 0) with a width of 300.
    bool positions = false;
    // Runs after the press has been logged and may take the pressed bar out of the queue.
    std::function<void(KXAlertBar *)> onButtonOne;

    static QString name(KXAlertBar *bar) { return bar->alertBarView()->text(); }
    void add(const char *call, KXAlertBar *bar) { log << QString("%1 %2").arg(call, name(bar)); }

    void alertBarWillOpen(KXAlertBar *b) override { add("willOpen", b); }
    void alertBarDidOpen(KXAlertBar *b) override { add("didOpen", b); }
    void alertBarWillClose(KXAlertBar *b) override { add("willClose", b); }
    void alertBarDidClose(KXAlertBar *b) override { add("didClose", b); }
    void buttonOneWasPressedForAlertBar(KXAlertBar *b) override
    {
        add("button1", b);
        if (onButtonOne)
            onButtonOne(b);
    }
    void buttonTwoWasPressedForAlertBar(KXAlertBar *b) override { add("button2", b); }

    // Origin and width are passed in with their defaults and changed in place. The origin is the
    // bar's upper left corner: with y = 200 a bar 30 high lies from 170 to 200.
    void positionAlertBar(KXAlertBar *b, QPointF *origin, float *width) override
    {
        add("position", b);
        if (positions) {
            *origin = QPointF(10, 200);
            *width = 440;
        }
    }
    void alertBarWillShiftOpen(KXAlertBar *b, KXAnimation *a) override
    {
        add("willShiftOpen", b);
        // Appends the number of animations to the entry that add() has just written. A shift has
        // 2, one for the bar and one for its shadow; a cross-fade has 4, the pairs of the old and
        // the new bar together.
        log.last() += QString(" (%1 entries)").arg(a->animations().size());
    }
    void alertBarWillShiftClose(KXAlertBar *b, KXAnimation *) override { add("willShiftClose", b); }
    void alertBarWillFadeClose(KXAlertBar *b, KXAnimation *) override { add("willFadeClose", b); }
    void alertBarWillFadeOpen(KXAlertBar *b, KXAnimation *a) override
    {
        add("willFadeOpen", b);
        log.last() += QString(" (%1 entries)").arg(a->animations().size());
    }
    void alertBarDidShiftOpen(KXAlertBar *b) override { add("didShiftOpen", b); }
    void alertBarDidShiftClose(KXAlertBar *b) override { add("didShiftClose", b); }
    void alertBarDidFadeClose(KXAlertBar *b) override { add("didFadeClose", b); }
    void alertBarDidFadeOpen(KXAlertBar *b) override { add("didFadeOpen", b); }
    void alertBarWasAddedToQueue(KXAlertBar *b) override { add("added", b); }
    void alertBarWasRemovedFromQueue(KXAlertBar *b) override { add("removed", b); }
};

class AlertBarTest : public AnimationTest
{
protected:
    Window window {QRectF(100, 100, 500, 300)};
    RecordingDelegate delegate;
    // Declared last and therefore destroyed first, while the window and the delegate it points to
    // still exist.
    KXAlertBarController queue {&window, &delegate};

    void SetUp() override
    {
        AnimationTest::SetUp();
        showAndExpose(window);
    }

    // Both button titles are null, so the bar shows text only. It keeps the default time-out of -1
    // and stays until it is removed, unless a test sets another.
    std::shared_ptr<KXAlertBar> bar(const QString &text)
    {
        auto b = KXAlertBar::create(KXAlertBarView::Status, text, QString(), QString());
        b->setDelegate(&delegate);
        return b;
    }

    // Hands over the log and leaves it empty, so the next check sees only the calls made since.
    QStringList takeLog() { return std::exchange(delegate.log, {}); }

    // The entries in queue order, the shown bar first; a bar that is queued twice is listed twice.
    QList<KXAlertBar *> queued() const
    {
        QList<KXAlertBar *> list;
        for (const auto &b : queue.alertBarQueue())
            list << b.get();
        return list;
    }
};

TEST(KXAlertBarCreation, NewBarIsAQuietStatusBar)
{
    const auto bar = KXAlertBar::create();
    EXPECT_EQ(bar->alertBarView()->type(), KXAlertBarView::Status);
    EXPECT_EQ(bar->alertBarView()->text(), "");
    EXPECT_TRUE(bar->alertBarView()->buttonOne()->isHidden());
    EXPECT_TRUE(bar->alertBarView()->buttonTwo()->isHidden());
    // A negative time-out means that the bar never goes by itself.
    EXPECT_EQ(bar->timeout(), -1.0);
    EXPECT_FLOAT_EQ(bar->alertBarView()->progress(), 1.0f);
    EXPECT_FALSE(bar->isOpen());

    const auto withButtons = KXAlertBar::create(KXAlertBarView::Undo, "Moved", "Undo", QString());
    EXPECT_FALSE(withButtons->alertBarView()->buttonOne()->isHidden());
    EXPECT_TRUE(withButtons->alertBarView()->buttonTwo()->isHidden());
    EXPECT_EQ(withButtons->alertBarView()->buttonOneTitle(), "Undo");
    // Hiding keeps the old title.
    withButtons->alertBarView()->setButtonOneTitle(QString());
    EXPECT_TRUE(withButtons->alertBarView()->buttonOne()->isHidden());
    EXPECT_EQ(withButtons->alertBarView()->buttonOneTitle(), "Undo");

    withButtons->alertBarView()->setProgress(-0.25f);
    // The sign is dropped rather than the value being cut to 0, so -0.25 is kept as 0.25.
    EXPECT_FLOAT_EQ(withButtons->alertBarView()->progress(), 0.25f);
}

// A press goes first to the bar's delegate and then to the button's own target, which gets the bar
// as its argument.
TEST(KXAlertBarButtons, PressReachesDelegateThenTarget)
{
    RecordingDelegate delegate;
    QObject target;
    const auto bar = KXAlertBar::create(KXAlertBarView::Undo, "b", "One", "Two");
    bar->setDelegate(&delegate);
    KXAlertBar *received = nullptr;
    bar->setButtonOneTarget(&target, [&](KXAlertBar *b) {
        delegate.log << "target1";
        received = b;
    });
    bar->setButtonTwoTarget(&target, [&](KXAlertBar *) { delegate.log << "target2"; });

    bar->alertBarView()->buttonOne()->performClick();
    bar->alertBarView()->buttonTwo()->performClick();
    EXPECT_EQ(delegate.log, QStringList({"button1 b", "target1", "button2 b", "target2"}));
    EXPECT_EQ(received, bar.get());

    // Without a target the action is not sent; a bar without delegate ignores presses quietly.
    delegate.log.clear();
    // Target and delegate are both taken away before the press, so a single entry from either of
    // them would show in the log.
    bar->setButtonOneTarget(nullptr, [&](KXAlertBar *) { delegate.log << "target1"; });
    bar->setDelegate(nullptr);
    bar->buttonOneWasPressed();
    EXPECT_TRUE(delegate.log.isEmpty());
}

TEST(KXAlertBarViewLayout, ControlsAreCentredAsAGroup)
{
    struct Case
    {
        QString one, two;
    } cases[] = {{QString(), QString()}, {"Undo", QString()}, {QString(), "Stop"}, {"Undo", "Stop"}};
    // The four cases cover no button, either one alone and both, since the number of gaps depends
    // on how many are shown.
    for (const Case &c : cases) {
        const auto bar = KXAlertBar::create(KXAlertBarView::Undo, "Message", c.one, c.two);
        KXAlertBarView *view = bar->alertBarView();
        view->setFrameSize(QSizeF(440, 30));
        view->willOpen();
        const QRectF text = view->textField()->frame();
        const QRectF one = view->buttonOne()->frame();
        const QRectF two = view->buttonTwo()->frame();
        // A null title stands for a missing button, whose width must stay out of the sum below.
        const bool showsOne = !c.one.isNull(), showsTwo = !c.two.isNull();
        qreal total = text.width();
        if (showsOne || showsTwo)
            total += 15;
        // Each shown button brings a gap of 15 with it. With a text 60 wide and buttons of 50 and
        // 40, the total is 60 + 15 + 90 + 15 = 180, and the text starts at (440 - 180) / 2 = 130.
        total += (showsOne ? one.width() : 0) + (showsTwo ? two.width() : 0) + (showsOne && showsTwo ? 15 : 0);
        EXPECT_EQ(text.x(), std::floor((440 - total) / 2)) << c.one.toStdString() << c.two.toStdString();
        // One point off the centre, after rounding down: a text 17 high gets floor(6.5) - 1 = 5.
        EXPECT_EQ(text.y(), std::floor((30 - text.height()) / 2) - 1);
        // Button one is always the rightmost.
        if (showsOne && showsTwo) {
            EXPECT_EQ(two.x(), text.right() + 15);
            EXPECT_EQ(one.x(), two.right() + 15);
        } else if (showsOne || showsTwo) {
            // A button that stands alone takes the place next to the text, whichever of the two it
            // is.
            EXPECT_EQ((showsOne ? one : two).x(), text.right() + 15);
        }
        if (showsOne) { // the fitted width plus ten
            EXPECT_GT(one.width(), 10 + 2 * 12);
        }
    }
}

// A message longer than the bar is wide stays inside it, beside its buttons, cut in its middle so that its end
// shows, and whole under the pointer; a wider bar shows more of it, and a short message keeps its own width.
TEST(KXAlertBarViewLayout, ALongMessageIsCutToTheBarsWidth)
{
    // Start and end are distinct words around 40 wide letters, so the checks can tell that the cut
    // fell in the middle.
    const QString longText = QStringLiteral("Not imported: ") + QString(40, u'W') + QStringLiteral(" and 2 more.");
    for (const QString &button : {QString(), QStringLiteral("Cancel")}) {
        const auto bar = KXAlertBar::create(KXAlertBarView::Failure, longText, button, QString());
        KXAlertBarView *view = bar->alertBarView();
        view->setFrameSize(QSizeF(440, 30));
        view->willOpen();
        const QRectF text = view->textField()->frame();
        EXPECT_GE(text.left(), 15) << qPrintable(button);
        const QString shown = view->textField()->shownValue().string();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Not imported:"))
                    && shown.endsWith(QStringLiteral("W and 2 more.")))
            << qPrintable(shown);
        EXPECT_TRUE(view->textField()->isShortened());
        // The pointer gets the uncut message, while shownValue holds the shortened one that is
        // drawn.
        EXPECT_EQ(view->textField()->toolTipAtPoint(QPointF(5, 5)), longText);
        // The rightmost control ends the group: the button if there is one, otherwise the text
        // itself. It must leave the same margin of 15 as the left side.
        const qreal right = button.isNull() ? text.right() : view->buttonOne()->frame().right();
        EXPECT_LE(right, 440 - 15) << qPrintable(button);
        // No white glyph in the margins at the ends.
        const QImage pixels = view->grab().toImage();
        // These columns lie in the 15-point margins. White needs all three colour parts high, so
        // the lowest of them is tested; a strongly coloured bar pixel with one bright part does
        // not count as text.
        for (int x : {2, 8, 432, 438})
            for (int y = 5; y < 25; ++y)
                EXPECT_LT(std::min({pixels.pixelColor(x, y).red(), pixels.pixelColor(x, y).green(),
                                    pixels.pixelColor(x, y).blue()}),
                          200)
                    << x << "," << y;
        view->setFrameSize(QSizeF(880, 30));
        view->positionControls();
        // The bar has grown by 440, and more than 300 of that must reach the message.
        EXPECT_GT(view->textField()->frame().width(), text.width() + 300) << qPrintable(button);
    }
    const auto bar = KXAlertBar::create(KXAlertBarView::Failure, QStringLiteral("Short"), QString(), QString());
    bar->alertBarView()->setFrameSize(QSizeF(440, 30));
    bar->alertBarView()->willOpen();
    // The field is as wide as its short text needs, not as wide as the bar allows.
    EXPECT_LT(bar->alertBarView()->textField()->frame().width(), 100);
    EXPECT_EQ(bar->alertBarView()->textField()->toolTipAtPoint(QPointF(5, 5)), QString()) << "nothing more to show";
}

TEST(KXAlertBarViewDrawing, ProgressDarkensTheRestOfTheBar)
{
    // Pixels at the bar's middle row, left and right of the progress boundary.
    struct Case
    {
        // The boundary lies at progress * 440, so 0.5 puts it at 220. The change is gradual around
        // it: 25 points to the left, at 195, the bar is still light, and 25 to the right, at 245,
        // it is dark. A progress of 2.0 draws like a full bar.
        float progress;
        int x;
        bool dark;
    } cases[] = {
        {1.0f, 430, false}, {0.0f, 5, true},    {0.5f, 195, false},
        {0.5f, 245, true},  {2.0f, 430, false}, {0.5f, 220, false}, // inside the fade: partly dark
    };
    const auto bar = KXAlertBar::create(KXAlertBarView::Success, QString(), QString(), QString());
    KXAlertBarView *view = bar->alertBarView();
    view->setFrameSize(QSizeF(440, 30));
    // Hidden so that no part of the text field can fall on a measured pixel.
    view->textField()->setHidden(true);
    const QColor base = KXAlertBarView::colorForType(KXAlertBarView::Success);
    for (const Case &c : cases) {
        view->setProgress(c.progress);
        const QImage pixels = view->grab().toImage();
        const QColor pixel = pixels.pixelColor(c.x, 20);
        // Undarkened pixels stay near the kind's colour (lightened a little); darkened ones lose 40 %.
        const double ratio = pixel.greenF() / base.greenF();
        // Losing 40 % leaves about 0.6 of the colour. The limits of 0.75 and 0.85 keep a gap
        // between dark and light, which leaves room for the lightening.
        if (c.dark)
            EXPECT_LT(ratio, 0.75) << c.progress << " at " << c.x;
        else
            EXPECT_GT(ratio, 0.85) << c.progress << " at " << c.x;
    }
    // Each kind has its own colour, drawn over the whole strip; the white overlay and the scanlines lighten
    // it by up to 0.15.
    for (int kind : {0, 1, 2, 3}) {
        // The same view changes its kind, so the colour has to follow the type at the next drawing
        // and not be fixed at creation.
        view->setType(kind);
        view->setProgress(1.0f);
        const QColor pixel = view->grab().toImage().pixelColor(100, 20); // below the gloss
        const QColor colour = KXAlertBarView::colorForType(kind);
        // The tolerance of 0.2 leaves some room above the 0.15 by which the overlay may lighten a
        // colour.
        EXPECT_NEAR(pixel.redF(), colour.redF(), 0.2) << kind;
        EXPECT_NEAR(pixel.blueF(), colour.blueF(), 0.2) << kind;
    }
}

// The animation lists are checked without a window or a controller. Entry 0 moves the bar and
// entry 1 its shadow, which lies 15 high directly under the bar's lower edge.
TEST(KXAlertBarAnimations, ListsHangTheBarFromTheOrigin)
{
    const auto bar = KXAlertBar::create();
    bar->alertBarView()->setFrame(QRectF(0, 0, 400, 30));
    const QPointF o(10, 200);
    const auto open = bar->shiftOpenAnimations(o, 400);
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0].target, bar->alertBarView());
    // The bar unrolls downwards: its top edge stays at y = 200 while the height grows from 0 to
    // 30, which moves the lower edge to 170.
    EXPECT_EQ(*open[0].startFrame, QRectF(10, 200, 400, 0));
    EXPECT_EQ(*open[0].endFrame, QRectF(10, 170, 400, 30));
    EXPECT_EQ(open[1].target, bar->alertBarView()->shadowView());
    // The shadow starts at 200 - 15 = 185 and ends at 170 - 15 = 155, so it travels with the lower
    // edge. The width passed in goes to the bar only; the shadow stays 300 wide here.
    EXPECT_EQ(*open[1].startFrame, QRectF(10, 185, 300, 15));
    EXPECT_EQ(*open[1].endFrame, QRectF(10, 155, 300, 15));
    EXPECT_EQ(open[0].effect, KXAnimation_EffectNone);
    EXPECT_EQ(open[1].effect, KXAnimation_EffectFadeIn);
    EXPECT_EQ(open[0].curve, KXAnimation_CurveEaseIn);

    // Closing takes no origin and works from the frames the views have at that moment, so they are
    // first put where an opened bar would be.
    bar->alertBarView()->setFrame(QRectF(10, 170, 400, 30));
    bar->alertBarView()->shadowView()->setFrame(QRectF(10, 155, 400, 15));
    const auto close = bar->shiftCloseAnimations();
    // The top edge, 170 + 30 = 200, stays in place while the height goes to 0, and the shadow
    // moves up by the same 30.
    EXPECT_EQ(*close[0].endFrame, QRectF(10, 200, 400, 0));
    EXPECT_EQ(*close[1].endFrame, QRectF(10, 185, 400, 15));
    EXPECT_EQ(close[1].effect, KXAnimation_EffectFadeOut);

    const auto fadeOpen = bar->fadeOpenAnimations(o, 400);
    // A fade does not move the bar, so the first frame is already the final one.
    EXPECT_EQ(*fadeOpen[0].startFrame, *fadeOpen[0].endFrame);
    EXPECT_EQ(*fadeOpen[0].endFrame, QRectF(10, 170, 400, 30));
    EXPECT_EQ(fadeOpen[1].effect, KXAnimation_EffectFadeIn);
    EXPECT_EQ(fadeOpen[1].curve, KXAnimation_CurveLinear);
    const auto fadeClose = bar->fadeCloseAnimations();
    // Without a start frame the fade begins wherever the bar is.
    EXPECT_FALSE(fadeClose[0].startFrame.has_value());
    EXPECT_EQ(fadeClose[1].effect, KXAnimation_EffectFadeOut);
}

TEST_F(AlertBarTest, AddingShiftsOpenTheFirstAndQueuesTheRest)
{
    delegate.positions = true;
    const auto a = bar("A"), b = bar("B");
    queue.addAlertBarToQueue(a);
    // The bar is positioned before it is told that it will open, and "added" comes last, after the
    // opening animation has finished.
    EXPECT_EQ(takeLog(),
              QStringList({"position A", "willOpen A", "willShiftOpen A (2 entries)", "didOpen A", "didShiftOpen A",
                           "added A"}));
    EXPECT_EQ(a->alertBarView()->frame(), QRectF(10, 170, 440, 30));
    EXPECT_TRUE(a->isOpen());
    EXPECT_FALSE(a->alertBarView()->isHidden());
    // The shadow lies over the bar, right under its lower edge.
    const QList<View *> subviews = window.contentView()->subviews();
    // The two checks below count from the end of the list and need at least two entries.
    ASSERT_GE(subviews.size(), 2);
    EXPECT_EQ(subviews[subviews.size() - 2], a->alertBarView());
    EXPECT_EQ(subviews.last(), a->alertBarView()->shadowView());
    EXPECT_EQ(a->alertBarView()->shadowView()->frame(), QRectF(10, 155, 440, 15));
    // The change took one quarter second of the injected clock.
    EXPECT_NEAR(std::accumulate(sleeps.begin(), sleeps.end(), 0.0), 0.25, 0.02);

    queue.addAlertBarToQueue(b);
    // A bar that has to wait is neither positioned nor opened, so being added is its only call.
    EXPECT_EQ(takeLog(), QStringList({"added B"}));
    EXPECT_FALSE(b->isOpen());
    EXPECT_EQ(queued(), QList<KXAlertBar *>({a.get(), b.get()}));
}

// What a removal does depends on the place in the queue: a waiting bar just goes, the shown one
// fades over to the next, and the last one shifts closed.
TEST_F(AlertBarTest, RemovingCrossFadesToTheNextAndShiftsCloseTheLast)
{
    const auto a = bar("A"), b = bar("B"), c = bar("C");
    for (const auto &x : {a, b, c})
        queue.addAlertBarToQueue(x);
    takeLog();

    // A waiting bar leaves without animation.
    queue.removeAlertBarFromQueue(b);
    EXPECT_EQ(takeLog(), QStringList({"removed B"}));

    queue.removeAlertBarFromQueue(a);
    // The calls of the two bars interleave: both are announced before the shared animation starts,
    // the old bar is finished before the new one, and "removed" comes when everything else is
    // done. C follows A directly because B has already left.
    EXPECT_EQ(takeLog(),
              QStringList({"willClose A", "position C", "willOpen C", "willFadeClose A", "willFadeOpen C (4 entries)",
                           "didClose A", "didFadeClose A", "didOpen C", "didFadeOpen C", "removed A"}));
    // After the fade, both the bar and its shadow are out of the window, not merely hidden.
    EXPECT_EQ(a->alertBarView()->superview(), nullptr);
    EXPECT_EQ(a->alertBarView()->shadowView()->superview(), nullptr);
    // The bar hangs below its origin, so y is 0 - 30.
    EXPECT_EQ(c->alertBarView()->frame(), QRectF(0, -30, 300, 30)); // no positioning: (0, 0), width 300

    queue.removeAlertBarFromQueue(c);
    // With no bar left to fade to, the bar shifts closed instead, and no other bar is positioned
    // or opened.
    EXPECT_EQ(takeLog(),
              QStringList({"willClose C", "willShiftClose C", "didClose C", "didShiftClose C", "removed C"}));
    EXPECT_EQ(queue.currentAlertBar(), nullptr);

    // A bar that is not queued: nothing at all.
    queue.removeAlertBarFromQueue(c);
    EXPECT_TRUE(takeLog().isEmpty());
}

TEST_F(AlertBarTest, InsertKeepsTheOldBarBehindReplaceDropsIt)
{
    const auto a = bar("A"), b = bar("B"), c = bar("C");
    queue.insertAlertBarAsCurrentAlertBar(a); // empty queue: the same as adding
    EXPECT_EQ(takeLog().last(), "added A");

    queue.insertAlertBarAsCurrentAlertBar(b);
    EXPECT_EQ(takeLog(),
              QStringList({"willClose A", "position B", "willOpen B", "willFadeClose A", "willFadeOpen B (4 entries)",
                           "didClose A", "didFadeClose A", "didOpen B", "didFadeOpen B", "added B"}));
    // B goes in front and A stays queued right behind it, though closed.
    EXPECT_EQ(queued(), QList<KXAlertBar *>({b.get(), a.get()}));
    EXPECT_FALSE(a->isOpen());

    // With the shown bar itself: nothing, without delegate calls.
    queue.insertAlertBarAsCurrentAlertBar(b);
    queue.replaceCurrentAlertBarWithAlertBar(b);
    EXPECT_TRUE(takeLog().isEmpty());

    queue.replaceCurrentAlertBarWithAlertBar(c);
    const QStringList log = takeLog();
    // The cross-fade before these two entries is the one checked above; what counts here is that B
    // leaves the queue before C is reported as added.
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"removed B", "added C"}));
    EXPECT_EQ(queued(), QList<KXAlertBar *>({c.get(), a.get()}));
    EXPECT_EQ(b->alertBarView()->superview(), nullptr);

    // The old bar comes back when the newer one goes.
    queue.removeAlertBarFromQueue(c);
    // Removing C opens A again by itself: a bar that was closed by an insertion can be opened a
    // second time.
    EXPECT_TRUE(a->isOpen());
    EXPECT_EQ(queue.currentAlertBar(), a.get());
}

TEST_F(AlertBarTest, ABarQueuedTwiceLeavesWithBothEntries)
{
    const auto a = bar("A"), b = bar("B");
    queue.addAlertBarToQueue(a);
    queue.addAlertBarToQueue(b);
    // B is already waiting in second place, and inserting it does not move that entry but puts
    // another in front: B, A, B.
    queue.insertAlertBarAsCurrentAlertBar(b);
    EXPECT_EQ(queued(), QList<KXAlertBar *>({b.get(), a.get(), b.get()}));
    takeLog();
    queue.removeAlertBarFromQueue(b);
    // One removal takes out both entries. If the second stayed, B would come back after A.
    EXPECT_EQ(queued(), QList<KXAlertBar *>({a.get()}));
    EXPECT_EQ(takeLog().last(), "removed B");
    EXPECT_TRUE(a->isOpen());
}

TEST_F(AlertBarTest, TimeoutRemovesTheBarOnlyWhileQueued)
{
    const auto a = bar("A"), b = bar("B");
    a->setTimeout(0.0);
    b->setTimeout(-1.0);
    queue.addAlertBarToQueue(a);
    // The time starts to run when the bar opens, which for the first bar is within the add call.
    EXPECT_TRUE(a->hasPendingTimeout());
    queue.addAlertBarToQueue(b);
    takeLog();
    // A time-out of 0 fires on the first turn of the event loop after opening.
    QCoreApplication::processEvents();
    // A has timed out and the queue has moved on to B without a call from the test.
    EXPECT_EQ(queue.currentAlertBar(), b.get());
    EXPECT_FALSE(a->hasPendingTimeout());
    EXPECT_FALSE(b->hasPendingTimeout()); // a negative time-out schedules nothing

    // A time-out that fires after its bar was replaced does nothing.
    const auto c = bar("C");
    c->setTimeout(0.0);
    queue.insertAlertBarAsCurrentAlertBar(c);
    // B and D have the negative default, so C's zero time-out is the only one that could write to
    // the log after this.
    queue.replaceCurrentAlertBarWithAlertBar(bar("D"));
    takeLog();
    QCoreApplication::processEvents();
    EXPECT_TRUE(takeLog().isEmpty());
}

// An undo offer pushed back by a progress bar must still be there to press when that bar goes: its time runs
// only while it shows, and in full again once it is back.
TEST_F(AlertBarTest, ABarPutBehindAnotherKeepsItsTimeUntilItShowsAgain)
{
    const auto offer = bar("Offer"), progress = bar("Progress");
    offer->setTimeout(0.0);
    queue.addAlertBarToQueue(offer);
    queue.insertAlertBarAsCurrentAlertBar(progress);
    // Being put behind another bar stops the time at once.
    EXPECT_FALSE(offer->hasPendingTimeout());
    QCoreApplication::processEvents();
    // A time-out of 0 that was still running would have fired in this turn and taken the offer out
    // of the queue.
    EXPECT_EQ(queued(), QList<KXAlertBar *>({progress.get(), offer.get()}));

    queue.removeAlertBarFromQueue(progress);
    EXPECT_EQ(queue.currentAlertBar(), offer.get());
    // Showing the bar again schedules its time-out afresh, and the next turn of the event loop
    // then empties the queue.
    EXPECT_TRUE(offer->hasPendingTimeout());
    QCoreApplication::processEvents();
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(AlertBarTest, HandlerMayRemoveThePressedBar)
{
    auto a = KXAlertBar::create(KXAlertBarView::Undo, "A", "Undo", QString());
    a->setDelegate(&delegate);
    // Watches the bar's lifetime without extending it.
    std::weak_ptr<KXAlertBar> watch = a;
    // The action is sent only if there is a target, and the window serves as one here.
    a->setButtonOneTarget(&window, [&](KXAlertBar *pressed) {
        // Still alive here although the queue let go of it in the delegate's handler.
        delegate.log << "target " + pressed->alertBarView()->text();
    });
    // The queue takes shared pointers, so the handler gets one from the bar itself instead of
    // making a second owner from the raw pointer.
    delegate.onButtonOne = [&](KXAlertBar *pressed) { queue.removeAlertBarFromQueue(pressed->shared_from_this()); };
    queue.addAlertBarToQueue(a);
    // From here on the queue's entry keeps the bar alive, and the handler will remove that entry
    // during the press.
    a.reset();
    takeLog();
    // A plain pointer into the bar's view: it must not be used after the click, since the bar is
    // gone by then.
    KXAlertBarButton *button = watch.lock()->alertBarView()->buttonOne();
    button->performClick();
    // The target is reached although the delegate has already removed the bar, so the press itself
    // must hold on to the bar until both have been called.
    EXPECT_EQ(takeLog().last(), "target A");
    // Once the press is over nothing may own the bar any longer; a forgotten reference would show
    // here.
    EXPECT_TRUE(watch.expired());
}

TEST_F(AlertBarTest, OpenBarRecentresItsControlsOnResize)
{
    const auto a = KXAlertBar::create(KXAlertBarView::Status, "Working", "Stop", QString());
    queue.addAlertBarToQueue(a);
    KXAlertBarView *view = a->alertBarView();
    const qreal before = view->textField()->frame().x();
    view->setFrameSize(QSizeF(500, 30));
    // The bar opened 300 wide, so 500 adds 200, and half of that goes to the left of the centred
    // group.
    EXPECT_EQ(view->textField()->frame().x(), before + 100);
    queue.removeAlertBarFromQueue(a);
    const qreal closed = view->textField()->frame().x();
    view->setFrameSize(QSizeF(300, 30));
    // A closed bar leaves its controls alone: going from 500 to 300 would move the text 100 to the
    // left if it still followed the size.
    EXPECT_EQ(view->textField()->frame().x(), closed);
}

} // namespace kx_alert_bar_test
