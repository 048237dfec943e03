/*
 * Drives the bread crumb bar through a fake shell: flags in the fake answer the bar's questions,
 * and the commands it receives are recorded as strings. The fixture installs the fake, gives the
 * bar plain views of known sizes as controls and fixes the bar at 800 x 40, so that exact
 * positions can be expected. Tests set the shell flags before the state, because the state that
 * setCurrentState() stores depends on whether the shell is searching.
 */
#include "KXBreadCrumbView.h"
#include "KXShellHooks.h"

#include <platform/ui/Event.h>

#include <gtest/gtest.h>

namespace {

class FakeShell : public NoKXShellHooks
{
public:
    // The defaults describe a photo view with content and no search; a test changes just what it
    // needs.
    bool searching = false, content = true, photo = true, tagger = false, trash = false;
    QStringList calls;
    bool isSearching() const override { return searching; }
    bool isPhotoView() const override { return photo; }
    bool isTaggerView() const override { return tagger; }
    bool isTrashView() const override { return trash; }
    bool activeViewHasContent() const override { return content; }
    void showPhotoGridView() override { calls << "photos"; }
    void showBoxGridView() override { calls << "faces"; }
    void clearSearch() override { calls << "clear"; }
    void deleteBackward() override { calls << "deleteBackward"; }
    void deletePhoto() override { calls << "deletePhoto"; }
    void filmstripStep(bool forward) override { calls << (forward ? "forward" : "backward"); }
};

class BreadCrumbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shell has to be in place before the bar is woken and given states. TearDown() takes
        // it out again because it is a member and dies with the fixture.
        KXShellHooks::install(&shell);
        KXBreadCrumbView::Controls c;
        c.playSlideShowButton = control(30, 20);
        c.fullScreenButton = control(30, 20);
        c.showFacesButton = control(30, 20);
        c.separator = control(2, 40);
        c.ratingView = control(60, 16);
        c.rotateButton = control(30, 20);
        c.trashButton = control(30, 20);
        c.taggingProgressBar = control(200, 18);
        c.leftButton = control(25, 20);
        c.rightButton = control(25, 20);
        c.emptyTrashButton = control(90, 21);
        c.editButton = control(30, 20);
        controls = c;
        bar.setControls(c);
        bar.awakeFromNib();
        bar.setFrame(QRectF(0, 0, 800, 40));
    }
    void TearDown() override { KXShellHooks::install(nullptr); }

    // Adding each view to the bar is what lets a test reach all the controls through
    // bar.subviews().
    platform::View *control(double w, double h)
    {
        auto *view = new platform::View(QRectF(0, 0, w, h));
        bar.addSubview(view);
        return view;
    }

    // Declared before the bar, so it is destroyed after it.
    FakeShell shell;
    KXBreadCrumbView bar;
    KXBreadCrumbView::Controls controls;
};

TEST_F(BreadCrumbTest, SearchTurnsTheBrowsingStatesIntoTheirSearchVariants)
{
    // searching, state set -> state stored
    const struct
    {
        // Searching moves 0, 1 and 5 to 7, 8 and 9, while 2 and 4 stay as they are. Without a
        // search 7 is stored as given: setCurrentState() does not map back.
        bool searching;
        int state, stored;
    } cases[] = {{true, 0, 7}, {true, 1, 8}, {true, 5, 9}, {true, 2, 2}, {true, 4, 4}, {false, 0, 0}, {false, 7, 7}};
    for (const auto &c : cases) {
        shell.searching = c.searching;
        bar.setCurrentState(c.state);
        EXPECT_EQ(bar.currentState(), c.stored) << c.state;
    }
    shell.searching = true;
    bar.setCurrentState(1);
    shell.searching = false;
    // This is the call that maps back: stored state 8 becomes 1 once the search is over, and 1
    // becomes 8 when a search starts again.
    bar.searchStringChanged();
    EXPECT_EQ(bar.currentState(), 1);
    shell.searching = true;
    bar.searchStringChanged();
    EXPECT_EQ(bar.currentState(), 8);
}

TEST_F(BreadCrumbTest, ControlsAreLaidOutFromTheRightEdge)
{
    bar.setCurrentState(0);
    bar.orientButtons();
    // trash at 800 - (5 + 5 + 30), rotate 35 further left, rating 65 further, separator at y 0 ...
    EXPECT_EQ(controls.trashButton->frame(), QRectF(760, 10, 30, 20));
    EXPECT_EQ(controls.rotateButton->frame(), QRectF(725, 10, 30, 20));
    // Each step to the left is the control's width plus 5, here 725 - 65 = 660. Controls are
    // centred vertically: (40 - 16) / 2 = 12.
    EXPECT_EQ(controls.ratingView->frame(), QRectF(660, 12, 60, 16));
    EXPECT_EQ(controls.separator->frame(), QRectF(653, 0, 2, 40));
    // Three 30-point buttons, each with its gap of 5, stand left of the separator: 653 - 3 * 35 =
    // 548.
    EXPECT_EQ(controls.playSlideShowButton->frame().x(), 548);
    EXPECT_FALSE(controls.trashButton->isHidden());
    EXPECT_TRUE(controls.taggingProgressBar->isHidden());
    EXPECT_TRUE(controls.editButton->isHidden());
    EXPECT_EQ(bar.firstControl(), controls.playSlideShowButton);
}

TEST_F(BreadCrumbTest, PreviousButtonStandsAgainstTheNextButton)
{
    shell.photo = false;
    shell.tagger = true;
    bar.setCurrentState(3);
    bar.orientButtons();
    EXPECT_EQ(controls.rightButton->frame().x(), 800 - 5 - 5 - 25);
    // The pair has no gap between them: the next button starts at 765, the previous one at 740,
    // and the trash button ends at 735.
    EXPECT_EQ(controls.leftButton->frame().right(), controls.rightButton->frame().x());
    EXPECT_EQ(controls.trashButton->frame().right() + 5, controls.leftButton->frame().x());
}

TEST_F(BreadCrumbTest, NoContentOrMissingPictureShowsNoControls)
{
    const struct
    {
        bool content;
        int state;
    } cases[] = {{false, 0}, {true, 5}, {true, 9}};
    for (const auto &c : cases) {
        shell.content = c.content;
        bar.setCurrentState(c.state);
        bar.orientButtons();
        for (platform::View *v : bar.subviews())
            EXPECT_TRUE(v->isHidden()) << c.state;
    }
    // With no content the trash view still shows its buttons, unlike the photo view in the first
    // case above.
    shell.photo = false;
    shell.trash = true;
    shell.content = false;
    bar.setCurrentState(4);
    bar.orientButtons();
    EXPECT_TRUE(bar.showButtons());
    EXPECT_FALSE(controls.emptyTrashButton->isHidden());
}

TEST_F(BreadCrumbTest, BackCrumbAndTrashActionsFollowTheState)
{
    // state -> back crumb action, trash action
    const struct
    {
        int state;
        const char *back, *trash;
    } cases[] = {{0, "", "deleteBackward"},
                 {1, "photos", "deletePhoto"},
                 {2, "", "deleteBackward"},
                 {3, "faces", "deletePhoto"},
                 {4, "", ""},
                 {5, "photos", ""},
                 {6, "faces", ""},
                 {7, "clear", "deleteBackward"},
                 {8, "photos", "deletePhoto"},
                 {9, "photos", ""}};
    const platform::Event down(platform::Event::LeftMouseDown, QPointF(20, 20));
    const platform::Event up(platform::Event::LeftMouseUp, QPointF(20, 20));
    for (const auto &c : cases) {
        // Search must be off for the states below 7, or 0, 1 and 5 would be stored as 7, 8 and 9.
        shell.searching = c.state >= 7;
        bar.setCurrentState(c.state);
        ASSERT_EQ(bar.currentState(), c.state);
        shell.calls.clear();
        bar.mouseDown(down);
        bar.mouseUp(up);
        // Joined without a separator, so an extra call would change the string and fail the
        // comparison.
        EXPECT_EQ(shell.calls.join(QString()), QString::fromLatin1(c.back)) << c.state;
        shell.calls.clear();
        bar.trashClicked();
        EXPECT_EQ(shell.calls.join(QString()), QString::fromLatin1(c.trash)) << c.state;
    }
    bar.setCurrentState(3);
    shell.calls.clear();
    bar.leftClicked();
    bar.rightClicked();
    EXPECT_EQ(shell.calls, QStringList({"backward", "forward"}));
}

} // namespace
