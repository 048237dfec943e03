/*
 * Checks how dragging the handle between two columns moves their boundary, and what follows from
 * that move. The fixture puts both columns, the handle and the bottom strips into one window and
 * installs a fake shell, whose flags choose the size limits and the strip layout. A drag enters
 * through the handle and changes the left column's frame; from that frame follow the right column,
 * the strips, the sharing view and, once the column is loaded, the saved width. A shell flag has
 * to be set before the drag or frame change that should see it.
 */
#include "KXResizeStripes.h"
#include "KXLeftColumn.h"
#include "KXRightColumn.h"
#include "KXShellHooks.h"

#include <Screen.h>
#include <UserDefaults.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <limits>

namespace kx_resize_stripes_test {

class FakeShell : public NoKXShellHooks
{
public:
    bool photoView = true;
    // With the preview shown the right column's minimum is 403 instead of 141, so in a 1000 wide
    // window the left column ends at 597 instead of 859.
    bool preview = false;
    int orientCount = 0;
    bool isPhotoView() const override { return photoView; }
    bool isPreviewShown() const override { return preview; }
    void orientBreadCrumbView() override { ++orientCount; }
};

// A main window 1000 wide: left column 600, handle at its right edge, right column 400; the preview button
// at x 900 of the bottom strips.
class ColumnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1400, 900)});
        // The defaults are shared by the tests, so a width saved by an earlier one must not be
        // found here.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(KXLeftColumn::SavedWidthKey);
        KXShellHooks::install(&shell);
        window.setContentView(content);
        for (platform::View *v :
             std::initializer_list<platform::View *> {left, right, bottom, bottomRight, preview, stripes})
            content->addSubview(v);
        bottomRight->addSubview(sharing);
        sharing->addSubview(sharingText);
        stripes->setLeftColumnView(left);
        stripes->setRightColumnView(right);
        right->setResizeStripes(stripes);
        left->setOutlets({stripes, right, bottom, bottomRight, preview, sharing, sharingText});
    }
    void TearDown() override
    {
        // The installed shell is a member of this fixture, so its pointer has to be withdrawn
        // before the fixture is destroyed.
        KXShellHooks::install(nullptr);
        platform::Screen::setQtScreenGeometriesForTesting({});
    }

    FakeShell shell;
    platform::Window window {QRectF(0, 0, 1000, 600)};
    platform::View *content = new platform::View(QRectF(0, 0, 1000, 600));
    KXLeftColumn *left = new KXLeftColumn(QRectF(0, 30, 600, 570));
    KXRightColumn *right = new KXRightColumn(QRectF(600, 30, 400, 570));
    platform::View *bottom = new platform::View(QRectF(0, 0, 600, 30));
    platform::View *bottomRight = new platform::View(QRectF(600, 0, 300, 30));
    platform::View *preview = new platform::View(QRectF(900, 0, 100, 30));
    platform::View *sharing = new platform::View(QRectF(0, 0, 120, 30));
    platform::View *sharingText = new platform::View(QRectF(20, 0, 100, 30));
    // The handle is 10 wide and centred on the boundary, so its x is the left width minus 5: 600 -
    // 5 = 595.
    KXResizeStripes *stripes = new KXResizeStripes(QRectF(595, 30, 10, 570));
};

// The limits bind at both ends. A drag of -100 asks for 500 and is held at the left minimum of
// 565; one of 300 asks for 900 and stops at 1000 - 141 = 859. With the preview shown, the 400 wide
// right column starts below its minimum of 403, and a drag of -3 lands exactly on it.
TEST_F(ColumnTest, DragTable)
{
    // preview shown, drag dx from a 600/400 split -> left width, right width, handle x
    const struct
    {
        bool preview;
        double dx;
        double left, right, handle;
    } cases[] = {
        {false, 50, 650, 350, 645},  {false, -20, 580, 420, 575}, {false, -100, 565, 435, 560},
        {false, 300, 859, 141, 854}, {true, 300, 597, 403, 592},  {true, -3, 597, 403, 592},
        {true, -30, 570, 430, 565},
    };
    for (const auto &c : cases) {
        // Each case starts again from 600. The right column needs no reset, because it is laid out
        // from the left one's frame, but the handle is put back by hand.
        left->setFrame(QRectF(0, 30, 600, 570));
        stripes->setFrameOrigin(QPointF(595, 30));
        shell.preview = c.preview;
        stripes->updateFrameOriginWithDeltaX(c.dx);
        EXPECT_DOUBLE_EQ(left->frame().width(), c.left) << c.dx;
        EXPECT_DOUBLE_EQ(right->frame().width(), c.right) << c.dx;
        EXPECT_DOUBLE_EQ(right->frame().x(), c.left) << c.dx;
        EXPECT_DOUBLE_EQ(stripes->frame().x(), c.handle) << c.dx;
    }
    EXPECT_GT(shell.orientCount, 0);
}

TEST_F(ColumnTest, ABoundaryBreakingBothLimitsAppliesOnlyTheLeftOne)
{
    left->setFrame(QRectF(0, 30, 565, 570));
    // The right frame is set after the left one, since setting the left frame would lay the right
    // column out again and lose the 141.
    right->setFrame(QRectF(565, 30, 141, 570));
    stripes->setFrameOrigin(QPointF(560, 30));
    shell.preview = true; // the right column is now below its minimum of 403 as well
    // The drag asks for 555, below the left minimum, so the boundary stays at 565 and is not moved
    // to satisfy the right column too.
    stripes->updateFrameOriginWithDeltaX(-10);
    EXPECT_DOUBLE_EQ(left->frame().width(), 565);
    EXPECT_DOUBLE_EQ(stripes->frame().x(), 560);
}

TEST_F(ColumnTest, RightColumnMayRunPastANarrowWindow)
{
    // Beside a left column of 565 just 35 points remain, yet the right column keeps 141 and ends
    // at 565 + 141 = 706.
    window.contentView()->setFrameSize(QSizeF(600, 600));
    left->setFrame(QRectF(0, 30, 565, 570));
    EXPECT_DOUBLE_EQ(right->frame().width(), 141);
    EXPECT_GT(right->frame().right(), 600);
}

TEST_F(ColumnTest, ShrinkingTheWindowKeepsTheRightColumnAtItsMinimum)
{
    right->setAutoresizingMask(platform::View::ViewWidthSizable | platform::View::ViewHeightSizable);
    window.orderFront();
    // The user drags the window's edge: 300 points narrower would leave the right column 100 wide.
    window.resize(700, 600);
    EXPECT_DOUBLE_EQ(window.frame().width(), 700);
    EXPECT_DOUBLE_EQ(right->frame().width(), 141);
    // Growth is added to the width the column really had: 141 + 400 = 541, not 100 + 400.
    window.resize(1100, 600);
    EXPECT_DOUBLE_EQ(right->frame().width(), 541);
}

// In the photo view the strip begins at 193 and ends at the boundary, so a width of 600 gives 600
// - 193 = 407; otherwise it begins at 0. The right strip fills the space up to the preview button
// at 900. The 120 wide sharing view is centred in it, (300 - 120) / 2 = 90, but at 80 wide it no
// longer fits, so it goes to 0 and its text is hidden.
TEST_F(ColumnTest, BottomStripsAndSharingViewFollowTheBoundary)
{
    // current view, left width -> bottom strip x and width, bottom-right width, sharing x, text hidden
    const struct
    {
        bool grid;
        double width;
        double stripX, stripW, rightW, shareX;
        bool textHidden;
    } cases[] = {
        {true, 600, 193, 407, 300, 90, false},
        {false, 600, 0, 600, 300, 90, false},
        {true, 820, 193, 627, 80, 0, true},
        {true, 700, 193, 507, 200, 40, false},
    };
    for (const auto &c : cases) {
        shell.photoView = c.grid;
        left->setFrame(QRectF(0, 30, c.width, 570));
        EXPECT_EQ(bottom->frame(), QRectF(c.stripX, 0, c.stripW, 30)) << c.width;
        EXPECT_EQ(bottomRight->frame(), QRectF(c.width, 0, c.rightW, 30)) << c.width;
        EXPECT_DOUBLE_EQ(sharing->frame().x(), c.shareX) << c.width;
        EXPECT_EQ(sharingText->isHidden(), c.textHidden) << c.width;
    }
}

TEST_F(ColumnTest, WidthIsSavedOnceLoadedAndRestoredRaisedToTheMinimum)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    left->setFrame(QRectF(0, 30, 610, 570));
    EXPECT_NE(defaults.doubleForKey(KXLeftColumn::SavedWidthKey), 610); // not loaded yet
    defaults.setDouble(400, KXLeftColumn::SavedWidthKey);
    left->awakeFromNib();
    EXPECT_DOUBLE_EQ(left->frame().width(), 565);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(KXLeftColumn::SavedWidthKey), 400); // restoring does not save
    // The drag starts from the restored 565, and now that the column is loaded the new width of
    // 605 is stored.
    stripes->updateFrameOriginWithDeltaX(40);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(KXLeftColumn::SavedWidthKey), 605);
}

// A width saved in another window, or written by anything else, is held inside this one when it is restored: the
// right column keeps its minimum beside it, and the left minimum wins where the window holds neither.
TEST_F(ColumnTest, ARestoredWidthIsHeldInsideTheWindow)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // window width, preview shown, saved width -> restored width (600: not restored)
    const struct
    {
        double window;
        bool preview;
        double saved;
        double width;
    } cases[] = {
        {1000, false, 1e12, 859}, {1000, false, 1500, 859}, {1000, true, 900, 597},  {1000, false, 700, 700},
        {1000, false, 0, 565},    {1000, false, -40, 565},  {1000, false, nan, 600}, {600, false, 1e12, 565},
    };
    for (const auto &c : cases) {
        window.contentView()->setFrameSize(QSizeF(c.window, 600));
        shell.preview = c.preview;
        // After the first pass the column counts as loaded and this frame change stores 600, so
        // the case's saved width has to be written after it. In the 600 wide window the right
        // minimum would leave 600 - 141 = 459, and the left minimum of 565 wins.
        left->setFrame(QRectF(0, 30, 600, 570));
        defaults.setDouble(c.saved, KXLeftColumn::SavedWidthKey);
        left->awakeFromNib();
        EXPECT_DOUBLE_EQ(left->frame().width(), c.width) << c.saved << " in " << c.window;
        EXPECT_DOUBLE_EQ(right->frame().x(), c.width) << c.saved << " in " << c.window;
    }
}

} // namespace kx_resize_stripes_test
