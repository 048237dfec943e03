/*
 * Checks views inside a window: where they lie, how points convert between them, what gets drawn
 * and which view receives an event. Frames are given in the superview's coordinates, with y up
 * unless the superview is flipped, while geometry() and grabbed images use Qt's y down, so many
 * expected values are one system worked out in the other. Event tests feed window coordinates to
 * sendEvent and read the views' logs. Drawing tests compare counters before and after a change,
 * which needs a window that has already drawn.
 */
#include "UiTestSupport.h"
#include "Window.h"

#include <QCoreApplication>

#include <memory>

using namespace platform;

namespace {

// Window at (100, 50) on the screen, 400 x 300; A unflipped in the content view, B flipped in A, C
// unflipped in B. Every level is offset differently, so a swapped axis or flip shows.
struct Nest
{
    Window window {QRectF(100, 50, 400, 300), Window::BorderlessWindowMask};
    View *a = new View(QRectF(10, 20, 200, 100));
    View *b = new FlippedView(QRectF(5, 10, 50, 30));
    View *c = new View(QRectF(5, 5, 20, 10));
    Nest()
    {
        window.contentView()->addSubview(a);
        a->addSubview(b);
        b->addSubview(c);
    }
};

} // namespace

TEST_F(UiTest, NestedFlippedAndUnflippedViewsKeepTheirFramesThroughResizes)
{
    Nest n;
    // Qt's y is the superview's height less the frame's y and height: 300 - 20 - 100 = 180 for A,
    // and 100 - 10 - 30 = 60 for B in A. C lies in the flipped B, where y already runs down, so
    // its 5 stays 5.
    EXPECT_EQ(n.a->geometry(), QRect(10, 180, 200, 100));
    EXPECT_EQ(n.b->geometry(), QRect(5, 60, 50, 30));
    EXPECT_EQ(n.c->geometry(), QRect(5, 5, 20, 10));

    n.window.setFrame(QRectF(100, 50, 400, 400));
    EXPECT_EQ(n.window.contentView()->frame(), QRectF(0, 0, 400, 400));
    EXPECT_EQ(n.a->frame(), QRectF(10, 20, 200, 100));
    EXPECT_EQ(n.a->geometry(), QRect(10, 280, 200, 100)); // still 20 above the bottom

    // A grows upward by 60, so B keeps its frame while its distance from A's top, the Qt y, goes
    // from 60 to 160 - 10 - 30 = 120.
    n.a->setFrameSize(QSizeF(200, 160));
    EXPECT_EQ(n.b->frame(), QRectF(5, 10, 50, 30));
    EXPECT_EQ(n.b->geometry(), QRect(5, 120, 50, 30));
    EXPECT_EQ(n.c->frame(), QRectF(5, 5, 20, 10));
    EXPECT_EQ(n.c->geometry(), QRect(5, 5, 20, 10)); // flipped superview: nothing moves
}

TEST_F(UiTest, AutoresizingMasksFollowTheSuperviewsAxes)
{
    // One superview, one child and the child's frame before and after the growth. In the last row
    // the free space is 10 on the left and 100 - 10 - 30 = 60 on the right; of the 60 added, the
    // left margin takes 60 * 10 / 70, so x becomes about 18.57.
    struct Case
    {
        bool flippedSuper;
        unsigned mask;
        QRectF before;
        QRectF after; // the superview grows from 100 x 100 to 160 x 160
    } cases[] = {
        {false, View::ViewNotSizable, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {false, View::ViewMinYMargin, {10, 60, 20, 20}, {10, 120, 20, 20}}, // keeps its distance to the top
        {true, View::ViewMinYMargin, {10, 60, 20, 20}, {10, 120, 20, 20}}, // flipped: keeps it to the bottom
        {false, View::ViewWidthSizable | View::ViewHeightSizable, {10, 10, 80, 80}, {10, 10, 140, 140}},
        // two flexible parts share the change in proportion to their lengths (10 and 60)
        {false, View::ViewMinXMargin | View::ViewMaxXMargin, {10, 0, 30, 10}, {10 + 60 * 10.0 / 70, 0, 30, 10}},
    };
    for (const Case &c : cases) {
        View *super = c.flippedSuper ? new FlippedView(QRectF(0, 0, 100, 100)) : new View(QRectF(0, 0, 100, 100));
        View *child = new View(c.before);
        child->setAutoresizingMask(c.mask);
        // The child is added before the superview grows, because the mask takes effect on a change
        // of the superview's size.
        super->addSubview(child);
        super->setFrameSize(QSizeF(160, 160));
        // QRectF compares with a tolerance, so the fraction in the last row need not match to the
        // last bit. The mask is printed to tell which case failed.
        EXPECT_EQ(child->frame(), c.after) << c.mask;
        // The superview was put into no window, so the loop has to delete it itself.
        delete super;
    }
}

TEST_F(UiTest, ConversionsBetweenViewsWindowAndScreenAgreeWithQt)
{
    Nest n;
    n.window.orderFront();
    const QPointF inC(2, 3);
    // C is 10 high and unflipped, so its y 3 is 7 below its top; C starts at 5 in B, which gives 5
    // + 7 = 12.
    EXPECT_EQ(n.c->convertPointToView(inC, n.b), QPointF(7, 12));
    // Leaving the flipped B turns the axis again: 12 below the top of a 30 high view is 18 above
    // its bottom, and B's bottom is at 10 in A, so y is 28.
    EXPECT_EQ(n.c->convertPointToView(inC, n.a), QPointF(12, 28));
    // Null means the window. A's offset (10, 20) is added here, and the window's origin (100, 50)
    // in the screen conversion that follows.
    EXPECT_EQ(n.c->convertPointToView(inC, nullptr), QPointF(22, 48));
    EXPECT_EQ(n.c->convertPointToScreen(inC), QPointF(122, 98));
    EXPECT_EQ(n.a->convertPointFromView(inC, n.c), QPointF(12, 28));
    EXPECT_EQ(n.c->convertPointFromScreen(QPointF(122, 98)), inC);
    // A rectangle has to swap its edges when the axis turns. In B it spans y 13 to 15, so in A its
    // lower edge is 10 + 30 - 15 = 25 and the height stays 2.
    EXPECT_EQ(n.c->convertRectToView(QRectF(0, 0, 4, 2), n.a), QRectF(10, 25, 4, 2));

    // Qt's own idea of the same point, through the derived widget geometry: y 800 - 98.
    const QPointF qtLocal = n.c->rectToQt(QRectF(inC, QSizeF(0, 0))).topLeft();
    EXPECT_EQ(n.c->mapToGlobal(qtLocal), QPointF(122, 702));
    // The window's top edge is at 50 + 300 = 350 from the screen's bottom, so Qt sees it at 800 -
    // 350 = 450.
    EXPECT_EQ(n.window.geometry(), QRect(100, 450, 400, 300));
    EXPECT_EQ(n.window.liveFrame(), QRectF(100, 50, 400, 300));
}

TEST_F(UiTest, BoundsOriginScrollsTheSubviews)
{
    Nest n;
    // A now shows its y range 10 to 110. B's top is at 40 in A, so it lies 110 - 40 = 70 below A's
    // top, where it was 60 before.
    n.a->setBoundsOrigin(QPointF(0, 10));
    EXPECT_EQ(n.b->geometry(), QRect(5, 70, 50, 30));
    // B is flipped, so its origin is its top-left corner: y 10 + 30 = 40 in A.
    EXPECT_EQ(n.b->convertPointToView(QPointF(0, 0), n.a), QPointF(5, 40));
    // The scroll offset is taken off on the way out: 20 + 40 - 10 = 50.
    EXPECT_EQ(n.a->convertPointToView(QPointF(5, 40), nullptr), QPointF(15, 50));
}

TEST_F(UiTest, SubviewOrderHidingAndHitTesting)
{
    Nest n;
    View *front = new View(QRectF(0, 0, 50, 50));
    View *back = new View(QRectF(0, 0, 50, 50));
    View *content = n.window.contentView();
    content->addSubview(front);
    // The list runs from the back to the front, so being placed below front puts the new view just
    // before it, yet still above A.
    content->addSubviewPositioned(back, View::Below, front);
    EXPECT_EQ(content->subviews(), (QList<View *> {n.a, back, front}));
    // Both new views cover the point and the later one in the list wins. A starts at (10, 20) and
    // plays no part here.
    EXPECT_EQ(content->hitTest(QPointF(5, 5)), front);
    front->setHidden(true);
    EXPECT_EQ(content->hitTest(QPointF(5, 5)), back);
    EXPECT_TRUE(n.c->isDescendantOf(n.a));
    n.a->setHidden(true);
    // C's own flag was not touched; the answer comes from walking up to A.
    EXPECT_TRUE(n.c->isHiddenOrHasHiddenAncestor());
    // The edges on the origin side belong to the rectangle, the far edges do not.
    EXPECT_TRUE(View::mouseInRect(QPointF(0, 10), QRectF(0, 0, 10, 10), false));
    // In an unflipped rectangle from 0 to 10, y 10 is inside and y 0 is outside; flipped, y 0 is
    // inside. Two rectangles that share an edge therefore do not both claim a point on it.
    EXPECT_FALSE(View::mouseInRect(QPointF(0, 0), QRectF(0, 0, 10, 10), false));
    EXPECT_TRUE(View::mouseInRect(QPointF(0, 0), QRectF(0, 0, 10, 10), true));
}

TEST_F(UiTest, DrawingIsYUpUnlessFlipped)
{
    Window window(QRectF(0, 0, 100, 100), Window::BorderlessWindowMask);
    auto *up = new ColourView(QRectF(0, 0, 50, 100), Qt::blue);
    auto *down = new ColourView(QRectF(50, 0, 50, 100), Qt::green, true);
    up->marker = Qt::red;
    down->marker = Qt::red;
    window.contentView()->addSubview(up);
    window.contentView()->addSubview(down);
    window.orderFront();
    // Image rows count down from the top of the 100 pixel high window, so the 4 pixel marker of
    // the unflipped view fills rows 96 to 99 and that of the flipped view rows 0 to 3.
    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(1, 98), QColor(Qt::red)); // unflipped: origin at the bottom-left
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(51, 1), QColor(Qt::red)); // flipped: origin at the top-left
    EXPECT_EQ(image.pixelColor(51, 98), QColor(Qt::green));
}

// Two views side by side in a window that has drawn once.
class SideBySide : public UiTest
{
protected:
    std::unique_ptr<Window> window;
    ColourView *left = nullptr;
    ColourView *right = nullptr;

    void SetUp() override
    {
        // The base fixture comes first, so that the window is made on the known screen.
        UiTest::SetUp();
        window = std::make_unique<Window>(QRectF(0, 0, 100, 100), Window::BorderlessWindowMask);
        left = new ColourView(QRectF(0, 0, 40, 50), Qt::blue);
        right = new ColourView(QRectF(50, 0, 50, 50), Qt::green);
        window->contentView()->addSubview(left);
        window->contentView()->addSubview(right);
        window->orderFront();
        QCoreApplication::processEvents(); // the offscreen platform exposes the window on the next turn
        // Draws once here, so that the tests start with nothing marked and their counters move
        // through their own changes.
        window->display();
    }
};

TEST_F(SideBySide, DisplayIsSynchronousAndCounted)
{
    // The counters are read first and compared as differences, because the set-up has already
    // drawn an unspecified number of times.
    const int leftBefore = left->drawCount();
    const int rightBefore = right->drawCount();
    const int windowBefore = window->displayCount();

    window->displayIfNeeded(); // nothing marked: nothing drawn
    EXPECT_EQ(window->displayCount(), windowBefore);

    left->setNeedsDisplay(true);
    // Marking a small part is enough for a draw. Both marked views are served by one pass, so the
    // window counts one more and not two.
    right->setNeedsDisplayInRect(QRectF(0, 0, 5, 5));
    EXPECT_TRUE(window->viewsNeedDisplay());
    window->displayIfNeeded();
    EXPECT_EQ(window->displayCount(), windowBefore + 1);
    EXPECT_EQ(left->drawCount(), leftBefore + 1);
    EXPECT_EQ(right->drawCount(), rightBefore + 1);
    EXPECT_FALSE(left->needsDisplay());
    EXPECT_FALSE(window->viewsNeedDisplay());

    // Drawing one view directly happens before the call returns and leaves its neighbour's count
    // alone.
    left->display();
    EXPECT_EQ(left->drawCount(), leftBefore + 2);
    EXPECT_EQ(right->drawCount(), rightBefore + 1);
}

TEST_F(SideBySide, AFrameChangeRedrawsWhereTheViewWasAndIsButNotItsNeighbours)
{
    const int leftBefore = left->drawCount(), rightBefore = right->drawCount();

    // The view grows from 40 x 50 to 45 x 60. Its right edge stays short of x 50, where the
    // neighbour begins, so neither the old nor the new area touches that view.
    left->setFrameSize(QSizeF(45, 60));
    window->displayIfNeeded();
    QCoreApplication::processEvents();
    EXPECT_GT(left->drawCount(), leftBefore);
    EXPECT_EQ(right->drawCount(), rightBefore);
    const QImage image = window->grab().toImage();
    // Column 42 is beyond the old width of 40, and row 45 is about 55 above the bottom, beyond the
    // old height of 50.
    EXPECT_EQ(image.pixelColor(42, 45), QColor(Qt::blue)); // grown to the right and upward
}

TEST_F(UiTest, ClicksGoToTheHitViewAndDragsFollowIt)
{
    Window window(QRectF(0, 0, 200, 200), Window::BorderlessWindowMask);
    auto *target = new RecordingView(QRectF(10, 10, 50, 50));
    auto *other = new RecordingView(QRectF(100, 100, 50, 50));
    window.contentView()->addSubview(target);
    window.contentView()->addSubview(other);
    window.sendEvent(Event(Event::LeftMouseDown, QPointF(15, 20), 0, &window));
    // This point lies over the other view, but the view that took the press keeps the drag and the
    // release, in its own coordinates: 120 - 10 = 110.
    window.sendEvent(Event(Event::LeftMouseDragged, QPointF(120, 120), 0, &window));
    window.sendEvent(Event(Event::LeftMouseUp, QPointF(130, 130), 0, &window));
    EXPECT_EQ(target->log, (QStringList {"down 5,10", "drag 110,110", "up 120,120"}));
    EXPECT_TRUE(other->log.isEmpty());

    // Clicks on a view whose hit test lets them through reach what lies beneath.
    struct ClickThrough : View
    {
        using View::View;
        // Null means no hit here, so the search goes on to the views behind.
        View *hitTest(const QPointF &) override { return nullptr; }
    };
    window.contentView()->addSubview(new ClickThrough(QRectF(0, 0, 200, 200)));
    window.sendEvent(Event(Event::LeftMouseDown, QPointF(110, 110), 0, &window));
    EXPECT_EQ(other->log, QStringList {"down 10,10"});
}

TEST_F(UiTest, KeysGoToTheFirstResponderThenUpTheChain)
{
    Window window(QRectF(0, 0, 200, 200), Window::TitledWindowMask);
    auto *parent = new RecordingView(QRectF(0, 0, 100, 100));
    auto *child = new View(QRectF(0, 0, 10, 10));
    parent->addSubview(child);
    window.contentView()->addSubview(parent);
    EXPECT_FALSE(window.makeFirstResponder(child)); // a plain view refuses
    struct Accepting : View
    {
        using View::View;
        bool acceptsFirstResponder() const override { return true; }
    };
    auto *field = new Accepting(QRectF(0, 0, 10, 10));
    parent->addSubview(field);
    EXPECT_TRUE(window.makeFirstResponder(field));
    // The field accepts focus but does not handle keys, so the event climbs to its superview,
    // which logs it.
    window.sendEvent(Event::keyEvent(Event::KeyDown, keycode::Escape, QString(), 0));
    EXPECT_EQ(parent->log, QStringList {"key 53"});
    // The window must forget a first responder that is deleted, or the next key would go to a
    // dangling pointer.
    delete field;
    EXPECT_EQ(window.firstResponder(), nullptr);
}

TEST_F(UiTest, TrackingRectanglesReportEnteringAndLeaving)
{
    Window window(QRectF(0, 0, 200, 200), Window::BorderlessWindowMask);
    auto *owner = new RecordingView(QRectF(0, 0, 10, 10));
    auto *flipped = new FlippedView(QRectF(50, 50, 100, 100));
    window.contentView()->addSubview(owner);
    window.contentView()->addSubview(flipped);
    // The rectangle hangs from the flipped view's top edge, at window y 150, so it covers x 50 to
    // 70 and y 130 to 150. The events go to the owner, although the pointer is elsewhere.
    flipped->addTrackingRect(QRectF(0, 0, 20, 20), owner, QStringLiteral("top"), false);
    flipped->addCursorRect(QRectF(0, 0, 20, 20), Qt::PointingHandCursor);
    auto move = [&](double x, double y) { window.sendEvent(Event(Event::MouseMoved, QPointF(x, y), 0, &window)); };
    move(60, 60); // bottom-left part of the flipped view: outside its top rectangle
    move(60, 140); // 10 below its top edge: inside
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    // Still inside, so no second enter event is logged; the move to (10, 10) gives the exit.
    move(60, 141);
    move(10, 10);
    EXPECT_EQ(owner->log, (QStringList {"enter top", "exit top"}));
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(flipped->toolTipAtPoint(QPointF(5, 5)).isEmpty());
    flipped->addToolTipRect(QRectF(0, 0, 20, 20), [] { return QStringLiteral("<b>Ann</b>"); });
    // The provider's text comes back unchanged, tags included.
    EXPECT_EQ(flipped->toolTipAtPoint(QPointF(5, 5)), QStringLiteral("<b>Ann</b>"));
}

TEST(Keys, QtKeysMapToThePlatformKeyCodes)
{
    struct Case
    {
        int key;
        // Tells apart keys that share a Qt key: the digit 1 is 18 on the main block and 83 on the
        // keypad.
        bool keypad;
        // Zero is a real code, that of A, so it cannot serve as a sign for no key.
        unsigned short code;
    } cases[] = {
        {Qt::Key_Escape, false, 53},    {Qt::Key_Left, false, 123},   {Qt::Key_Right, false, 124},
        {Qt::Key_Down, false, 125},     {Qt::Key_Up, false, 126},     {Qt::Key_1, false, 18},
        {Qt::Key_1, true, 83},          {Qt::Key_Enter, true, 76},    {Qt::Key_Return, false, 36},
        {Qt::Key_Backspace, false, 51}, {Qt::Key_Delete, false, 117}, {Qt::Key_A, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keyCodeForQtKey(c.key, c.keypad), c.code) << c.key;
    QKeyEvent qt(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("A"));
    const Event e = Event::fromQtKeyEvent(qt, nullptr);
    // Qt's control modifier arrives as the command flag, and comparing the whole value shows that
    // no other flag is set.
    EXPECT_EQ(e.modifierFlags(), unsigned(CommandKeyMask | ShiftKeyMask));
    EXPECT_EQ(e.type(), Event::KeyDown);
}
