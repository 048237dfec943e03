/*
 * Builds bubble windows around a small view and checks their frames, the arrow's tip and the
 * painted pixels. A window is made either at a point or at a target view, and these two forms
 * begin with different margins and limits. Side, distance and view size give the frame; the arrow
 * is then drawn in the background path, in coordinates relative to the window. Later setters limit
 * the values against each other, and a fixed 1000 x 800 screen makes the automatic choice of side
 * predictable.
 */
#include "MAAttachedWindow.h"

#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <memory>

using platform::View;
using platform::Window;

namespace {

class MAAttachedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)}); }
    void TearDown() override { platform::Screen::setQtScreenGeometriesForTesting({}); }
};

// Looks for a point that is an element of the path, within a small tolerance for rounding. A point
// halfway along an edge is not found, so a match means the arrow has a corner there.
bool pathHasPoint(const QPainterPath &path, const QPointF &point)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF e = path.elementAt(i);
        if (std::abs(e.x() - point.x()) < 1e-6 && std::abs(e.y() - point.y()) < 1e-6)
            return true;
    }
    return false;
}

// The point form keeps margin 2, arrow height 16, base 20 and radius 8 (inset beside a corner 18). A
// 40 x 20 view, the place at (500, 400) on the screen, 5 points away.
TEST_F(MAAttachedWindowTest, EverySidePlacesTheWindowAndPutsTheArrowTipAtTheDistance)
{
    struct Case
    {
        int side;
        QRectF frame;
        QPointF viewOrigin;
        QPointF tip; // on the screen
    } cases[] = {
        {0, {435, 388, 60, 24}, {2, 2}, {495, 400}},  {1, {478, 355, 44, 40}, {2, 2}, {500, 395}},
        {2, {505, 388, 60, 24}, {18, 2}, {505, 400}}, {3, {478, 405, 44, 40}, {2, 18}, {500, 405}},
        {4, {435, 382, 60, 24}, {2, 2}, {495, 400}},  {5, {435, 394, 60, 24}, {2, 2}, {495, 400}},
        {6, {505, 382, 60, 24}, {18, 2}, {505, 400}}, {7, {505, 394, 60, 24}, {18, 2}, {505, 400}},
        {8, {474, 405, 44, 40}, {2, 18}, {500, 405}}, {9, {482, 405, 44, 40}, {2, 18}, {500, 405}},
        {10, {474, 355, 44, 40}, {2, 2}, {500, 395}}, {11, {482, 355, 44, 40}, {2, 2}, {500, 395}},
        {13, {500, 400, 44, 24}, {2, 2}, {-1, -1}},
    };
    // Beside the view the window is 40 + 4 + 16 = 60 wide, and on side 0 it ends at 435 + 60 =
    // 495, 5 short of the place. On the corner sides the tip is 18 from a corner, radius 8 plus
    // half the base of 20: side 9 starts at 500 - 18 = 482. With side 13 neither arrow room nor
    // distance is added.
    for (const Case &c : cases) {
        auto *view = new View(QRectF(0, 0, 40, 20));
        auto window = MAAttachedWindow::initWithView(view, QPointF(500, 400), nullptr, c.side, 5);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->frame(), c.frame) << "side " << c.side;
        EXPECT_EQ(view->frame(), QRectF(c.viewOrigin, QSizeF(40, 20))) << "side " << c.side;
        // A negative tip marks the case without an arrow to look for.
        if (c.tip.x() >= 0) {
            // Screen y runs upward, so topLeft, the corner with the smallest coordinates, is the
            // window's lower left and the origin of the path.
            EXPECT_TRUE(pathHasPoint(window->backgroundPath(), c.tip - c.frame.topLeft())) << "side " << c.side;
        }
    }
}

TEST_F(MAAttachedWindowTest, NoViewMakesNoWindow)
{
    // Both forms answer a missing view with an empty pointer, so a caller has to test the result
    // before using it.
    EXPECT_FALSE(MAAttachedWindow::initWithView(nullptr, QPointF(10, 10)));
    Window parent(QRectF(100, 100, 200, 200));
    EXPECT_FALSE(MAAttachedWindow::initWithView(nullptr, parent.contentView(), &parent, 1, 10));
}

// The view form ends with margin 7, border 2, arrow height 10; the radius and the arrow base depend on
// the view's smaller side, and a later margin limits both again.
TEST_F(MAAttachedWindowTest, ViewFormLimitsRadiusAndArrowBaseByTheViewSize)
{
    struct Case
    {
        double side;
        double radius, base;
        double newMargin, radiusAfter, baseAfter;
    } cases[] = {
        {40, 15, 20, -3, 10, 20},
        {32, 15, 16, -3, 8, 16},
        {20, 10, 14, 7, 10, 14},
    };
    Window parent(QRectF(100, 100, 300, 200));
    auto *target = new View(QRectF(10, 10, 20, 20));
    parent.contentView()->addSubview(target);
    // Two corners and the arrow base must fit along the smaller side with its margins. For 32 that
    // is 32 + 14 = 46 = 2 * 15 + 16. When the margin drops to 0 just 32 remain, the base stays 16
    // and the radius falls to (32 - 16) / 2 = 8.
    for (const Case &c : cases) {
        auto window = MAAttachedWindow::initWithView(new View(QRectF(0, 0, c.side, c.side + 5)), target, &parent,
                                                     MAAttachedWindow::SideBelow, 12);
        EXPECT_EQ(window->viewMargin(), 7);
        EXPECT_EQ(window->borderWidth(), 2);
        EXPECT_EQ(window->arrowHeight(), 10);
        EXPECT_EQ(window->cornerRadius(), c.radius) << c.side;
        EXPECT_EQ(window->arrowBaseWidth(), c.base) << c.side;
        EXPECT_EQ(window->windowBackgroundColor(), QColor::fromRgbF(0.100801, 0.100801, 0.100801, 0.75));
        // The target's centre (20, 20) in the window is (120, 120) on the screen; below it, 12 away.
        const QRectF f = window->frame();
        // The margin of 7 counts on both sides, and the arrow's 10 is added to the height because
        // the window hangs below its target.
        EXPECT_EQ(f.size(), QSizeF(c.side + 14, c.side + 5 + 14 + 10));
        EXPECT_EQ(f.topLeft(), QPointF(120 - f.width() / 2, 120 - f.height() - 12));

        window->setBorderWidth(9);
        EXPECT_EQ(window->borderWidth(), 7) << "a border is never wider than the margin";
        // A negative margin is taken as 0, and the call also limits the radius and the arrow base
        // again.
        window->setViewMargin(c.newMargin);
        EXPECT_EQ(window->viewMargin(), std::max(c.newMargin, 0.0));
        EXPECT_EQ(window->cornerRadius(), c.radiusAfter) << c.side;
        EXPECT_EQ(window->arrowBaseWidth(), c.baseAfter) << c.side;
    }
}

TEST_F(MAAttachedWindowTest, AutomaticSideFollowsTheRoomOnTheScreenAndInTheWindow)
{
    Window parent(QRectF(100, 300, 400, 300));
    struct Case
    {
        const char *what;
        QPointF point;
        Window *window;
        int side;
    } cases[] = {
        {"room below", {500, 400}, nullptr, MAAttachedWindow::SideBelow},
        {"no room below, room right", {500, 20}, nullptr, MAAttachedWindow::SideRight},
        {"no room below or right", {990, 20}, nullptr, MAAttachedWindow::SideLeft},
        {"centred below passes the window's left edge", {5, 150}, &parent, MAAttachedWindow::SideBelowReachingRight},
        {"centred below passes the window's right edge", {395, 150}, &parent, MAAttachedWindow::SideBelowReachingLeft},
    };
    // No side is passed, so the window chooses. At y 20 a 40 high window does not fit below, and
    // at x 990 a 60 wide one does not fit to the right. The parent's point (5, 150) is (105, 450)
    // on the screen; centred there, the 44 wide window would start at 83, left of the parent's
    // edge at 100.
    for (const Case &c : cases) {
        auto window = MAAttachedWindow::initWithView(new View(QRectF(0, 0, 40, 20)), c.point, c.window);
        EXPECT_EQ(window->side(), c.side) << c.what;
    }

    // The arrow beside the top-left corner still points at the place: the window's own point (5, 150).
    auto window = MAAttachedWindow::initWithView(new View(QRectF(0, 0, 40, 20)), QPointF(5, 150), &parent);
    EXPECT_TRUE(pathHasPoint(window->backgroundPath(), QPointF(105, 450) - window->frame().topLeft()));
}

// Pixels of the bubble picture, rows from the top: a 40 x 20 view below the place, the arrow on the
// top edge (16 high), the bubble's body from row 16 down.
TEST_F(MAAttachedWindowTest, CornerBesideTheArrowAndTheArrowsRoom)
{
    auto window = MAAttachedWindow::initWithView(new View(QRectF(0, 0, 40, 20)), QPointF(500, 400), nullptr,
                                                 MAAttachedWindow::SideBelowReachingLeft, 0);
    const int w = int(window->frame().width());
    // Reads the current background picture on each call, so it reflects the setter just used.
    auto alphaAt = [&](int x, int y) { return window->backgroundImage().pixelColor(x, y).alpha(); };

    EXPECT_EQ(alphaAt(w - 1, 16), 0) << "round corner beside the arrow by default";
    EXPECT_EQ(alphaAt(0, 16), 0);
    window->setDrawsRoundCornerBesideArrow(0);
    // More than the 191 of the fill alone, so the border must reach right into the corner.
    EXPECT_GT(alphaAt(w - 1, 16), 200) << "square corner, the arrow starting at it";
    EXPECT_EQ(alphaAt(0, 16), 0) << "the other corners stay round";
    // Without the round corner the tip moves to half the base, 10 points, from the right edge, so
    // this column is right beside it.
    EXPECT_GT(alphaAt(w - 11, 3), 200) << "the arrow's tip";

    const QSizeF size = window->frame().size();
    window->setHasArrow(0);
    EXPECT_EQ(window->frame().size(), size) << "the room for the arrow stays";
    EXPECT_EQ(alphaAt(w - 11, 3), 0) << "and is empty";
    // 0.75 of 255 is 191.25, stored as 191.
    EXPECT_EQ(alphaAt(w / 2, 30), 191) << "the body, filled at 0.75";
}

TEST_F(MAAttachedWindowTest, AttachedViewThatGoesAwayLeavesTheStoredPlace)
{
    Window parent(QRectF(100, 100, 300, 200));
    auto *target = new View(QRectF(10, 10, 20, 20));
    parent.contentView()->addSubview(target);
    auto window = MAAttachedWindow::initWithView(new View(QRectF(0, 0, 40, 40)), target, &parent,
                                                 MAAttachedWindow::SideRight, 0);
    delete target;
    // With the target alive the place was its centre, (120, 120) on the screen. Once it is gone
    // the parent's origin (100, 100) is used, and at distance 0 the window starts there, centred
    // on that height.
    window->updateGeometry(); // the window's origin now
    EXPECT_EQ(window->frame().topLeft(), QPointF(100, 100 - window->frame().height() / 2));
}

} // namespace
