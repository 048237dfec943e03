// The preview pane and its playlist, offscreen, with the clock and the animations under the test's control.
#include "SmartLibraryFixture.h"

#include <KXSlideshowPlaylistTableView.h>
#include <PreviewController.h>
#include <PreviewShell.h>
#include <Slideshow.h>
#include <SlideshowTitlePhoto.h>

#include <KXButton.h>

#include <NotificationCenter.h>
#include <ScrollView.h>
#include <UserDefaults.h>
#include <platform/ui/Event.h>

#include <cmath>

namespace preview_pane_test {

// Stands in for the window around the pane. Requests are written to one list of strings in the
// order they arrive, so a test can check what was asked for, how often and with which numbers; the
// photos, paths and settings that came with them are kept beside it.
struct RecordingShell : PreviewShell
{
    platform::View tagList {QRectF(0, 0, 403, 600)};
    QStringList calls;
    QList<PhotoPtr> played;
    QStringList moviePaths;
    int displayedSlide = 0;

    void updateResizeStripes() override { calls << QStringLiteral("stripes"); }
    platform::View *tagScrollView() override { return &tagList; }
    void playSlideshow(const QList<PhotoPtr> &photos, int startIndex, int settingsIndex) override
    {
        played = photos;
        calls << QStringLiteral("play %1 %2").arg(startIndex).arg(settingsIndex);
    }
    int currentlyDisplayedSlideIndex() const override { return displayedSlide; }
    // Answers within the call, as if the user had accepted at once, so the encode request is
    // already recorded when the pane's export method returns.
    void runMovieSavePanel(const QString &, std::function<void(bool, const QString &)> done) override
    {
        done(true, QStringLiteral("/movies/out.mov"));
    }
    void encodeSlideshowToFile(const QString &path, const platform::CodablePtr &settings,
                               const QStringList &paths) override
    {
        calls << QStringLiteral("encode ") + path;
        moviePaths = paths;
        movieSettings = settings;
    }
    // Holds a share of the settings, so the test can look at their type after the export call has
    // ended.
    platform::CodablePtr movieSettings;
};

// Builds a pane on the smart library fixture, with the recording shell and an animation runner
// that needs no time. What plays over time in the pane is driven by advancing the fixture's clock.
class PreviewPaneTest : public SmartLibraryFixture
{
protected:
    void SetUp() override
    {
        SmartLibraryFixture::SetUp();
        pane = std::make_unique<PreviewController>();
        pane->setShell(&shell);
        // Applies each animation's end frame at once, so a test can compare frames right after the
        // call. One entry is noted per animation, not per run: a run that moves two views adds two
        // durations.
        pane->setAnimationRunner([this](double duration, const QList<KXAnimationDictionary> &animations) {
            for (const KXAnimationDictionary &a : animations) {
                animated << QStringLiteral("%1 s").arg(duration);
                if (auto *view = qobject_cast<platform::View *>(a.target.data()); view && a.endFrame)
                    view->setFrame(*a.endFrame);
            }
        });
        pane->awakeFromNib();
    }
    void TearDown() override
    {
        // The pane goes before the fixture takes down the library and clock that the pane works
        // with.
        pane.reset();
        SmartLibraryFixture::TearDown();
    }

    // A queued set of the title card and `count` photos.
    SlideshowPhotoSetPtr queueSet(const QString &name, int count)
    {
        QList<PhotoPtr> photos;
        for (int i = 0; i < count; ++i)
            photos.append(addPhoto(name + QString::number(i), i));
        // The set adds the title card itself, so it holds one photo more than count: queueSet with
        // 4 gives indexes 0 to 4.
        auto set = std::make_shared<SlideshowPhotoSet>(nullptr, photos, name);
        smart().addPhotoSetToQueue(set);
        return set;
    }

    // Declared before the pane, which keeps a pointer to it, so that it is also destroyed after
    // the pane.
    RecordingShell shell;
    std::unique_ptr<PreviewController> pane;
    QStringList animated;
};

TEST_F(PreviewPaneTest, APlayedSetStepsOnItsOwnAndMovesOnToTheNextSet)
{
    const SlideshowPhotoSetPtr first = queueSet(QStringLiteral("a"), 4); // five photos with the card
    const SlideshowPhotoSetPtr second = queueSet(QStringLiteral("b"), 2);
    EXPECT_TRUE(pane->canPlay());
    pane->playPhotoSet(first);
    EXPECT_EQ(pane->mode(), 1);
    // State 0 goes with a running preview, when a click would pause it; state 1 comes back when
    // the preview stops.
    EXPECT_EQ(pane->playButton()->state(), 0);
    EXPECT_EQ(first->currentIndex(), 0u); // the card at once

    // The advances add up to 0.9, 1.1, 2.6, 2.8, 4.5 and 6.2 s. They bracket the first change
    // between 0.9 and 1.1 s and the second between 2.6 and 2.8 s, which fits about 1 s for the
    // card and 1.7 s for each photo after it.
    const struct
    {
        double advance;
        quint32 index;
    } steps[] = {{0.9, 0}, {0.2, 1}, {1.5, 1}, {0.2, 2}, {1.7, 3}, {1.7, 4}};
    for (const auto &step : steps) {
        clock.advance(step.advance);
        EXPECT_EQ(first->currentIndex(), step.index) << "after " << step.advance;
    }
    EXPECT_FALSE(first->viewed());
    clock.advance(1.7); // past the last photo: the next waiting set follows at once
    EXPECT_TRUE(first->viewed());
    // A set that has played through is put back before its first photo, so its index doesn't stay
    // at 4.
    EXPECT_EQ(first->currentIndex(), SlideshowPhotoSet::kBeforeFirst);
    EXPECT_EQ(pane->currentPhotoSet(), second);
    EXPECT_EQ(second->currentIndex(), 0u);
    EXPECT_FALSE(smart().photoSetQueue().contains(first));
    // The table's rows follow the played list, so the selected row must be the new set's place in
    // that list.
    EXPECT_EQ(pane->playlistTableView()->selectedRow(), int(smart().playedList().indexOf(second)));

    // The second set ends and nothing waits: the preview stops on it, its buttons in place; Play shows it again.
    clock.advance(1.7 * 3 + 0.1);
    // The 5.2 s just passed cover the second set's three photos, card included, even at 1.7 s
    // each.
    EXPECT_FALSE(pane->isRunning());
    EXPECT_EQ(pane->mode(), 1);
    EXPECT_EQ(pane->currentPhotoSet(), second);
    EXPECT_TRUE(second->viewed());
    EXPECT_EQ(pane->playButton()->state(), 1);
    EXPECT_EQ(clock.pendingTimers(), 0);
    pane->playPauseSlideshowButton();
    clock.advance(1.0);
    EXPECT_TRUE(pane->isRunning());
    EXPECT_EQ(second->currentIndex(), 0u);
}

// Each of the preview's buttons says what it does; play and the heart say what a click on them does now.
TEST_F(PreviewPaneTest, EachButtonSaysWhatItDoes)
{
    // Tooltips are looked up by point, so the middle of the button's own bounds is asked.
    const auto tipOf = [](platform::View *button) { return button->toolTipAtPoint(button->bounds().center()); };
    QStringList tips;
    for (platform::View *button : pane->middleButtonsView()->subviews()) {
        const QString tip = tipOf(button);
        EXPECT_FALSE(tip.isEmpty());
        EXPECT_FALSE(tips.contains(tip)) << qPrintable(tip);
        tips << tip;
    }
    EXPECT_EQ(tips.size(), 7);
    EXPECT_EQ(tipOf(pane->playButton()), QStringLiteral("Play the preview"));
    EXPECT_EQ(tipOf(pane->ratingButton()), QStringLiteral("Give this slideshow a heart"));
    pane->playPhotoSet(queueSet(QStringLiteral("a"), 2));
    // Only the button's state is changed here, not the set's rating, so the text has to follow the
    // button.
    pane->ratingButton()->setState(1);
    EXPECT_EQ(tipOf(pane->playButton()), QStringLiteral("Pause the preview"));
    EXPECT_EQ(tipOf(pane->ratingButton()), QStringLiteral("Take the heart off this slideshow"));
}

TEST_F(PreviewPaneTest, ClosingMovesThePaneAndTagListDownAndStopsThePreview)
{
    pane->playPhotoSet(queueSet(QStringLiteral("a"), 3));
    // Both frames are taken after playing has begun and before the pane closes, so the differences
    // below come from the closing alone.
    const QRectF paneFrame = pane->revealView()->frame();
    const QRectF tagFrame = shell.tagList.frame();
    pane->setRevealShown(false, true);
    EXPECT_EQ(animated, QStringList({QStringLiteral("0.3 s"), QStringLiteral("0.3 s")}));
    // The pane drops by 250 and the tag list grows downwards by the same amount. Its top edge
    // stays put: a list at y 0 and 600 high becomes one at y -250 and 850 high, and both end at
    // 600.
    EXPECT_EQ(pane->revealView()->frame(), paneFrame.translated(0, -250));
    EXPECT_EQ(shell.tagList.frame(),
              QRectF(tagFrame.x(), tagFrame.y() - 250, tagFrame.width(), tagFrame.height() + 250));
    EXPECT_FALSE(pane->isRunning());
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Closing a closed pane must not animate, or the views would move down another 250.
    animated.clear();
    pane->setRevealShown(false, true);
    EXPECT_TRUE(animated.isEmpty());
    pane->setRevealShown(true, false);
    EXPECT_EQ(shell.tagList.frame(), tagFrame);
    // Closing, closing again and reopening ask for the stripes once between them.
    EXPECT_EQ(shell.calls, QStringList({QStringLiteral("stripes")}));
}

TEST_F(PreviewPaneTest, FullScreenStartsOneBeforeTheCurrentPhotoAndComesBackWhereItStopped)
{
    // The default settings index is the second number the shell is asked to play with. The
    // defaults are shared by the whole process, so the test sets it back to 0 at its end.
    platform::UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("KXDefaultSlideshow"));
    const SlideshowPhotoSetPtr set = queueSet(QStringLiteral("a"), 5);
    pane->playPhotoSet(set);
    // With the preview stopped, no timer can move the index that the loop sets.
    pane->stopPreview();
    // Index 3 starts the show at 2, while index 0 has nothing before it and starts at 0 rather
    // than -1.
    for (const auto &[current, start] : {std::pair {3u, 2}, std::pair {0u, 0}}) {
        // Asking for a photo also makes it the current one; the returned photo is not needed here.
        set->photoAtIndex(current);
        pane->fullscreenButton();
        EXPECT_EQ(shell.calls.last(), QStringLiteral("play %1 2").arg(start));
        EXPECT_EQ(shell.played.size(), 6); // the card plays too
    }
    // The way back adds the one that the start took off: a show that stopped on slide 3 leaves the
    // set at index 4.
    shell.displayedSlide = 3;
    platform::NotificationCenter::defaultCenter().postNotificationName(
        PreviewController::KXSlideshowStoppedNotification);
    EXPECT_EQ(set->currentIndex(), 4u);
    set->photoAtIndex(1);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        PreviewController::KXSlideshowStoppedNotification);
    EXPECT_EQ(set->currentIndex(), 1u); // a show the pane did not start changes nothing
    platform::UserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("KXDefaultSlideshow"));
}

TEST_F(PreviewPaneTest, PlaylistValuesHeartsAndTheMovieLeaveOutTheTitleCard)
{
    const SlideshowPhotoSetPtr set = queueSet(QStringLiteral("Anna - March  5, 2008"), 4);
    KXSlideshowPlaylistTableView *table = pane->playlistTableView();
    EXPECT_EQ(pane->slideshowPlaylistTableViewNumberOfRows(table), 1);
    EXPECT_EQ(pane->slideshowPlaylistTableViewValueForAttribute(table, 0, 0), QVariant(true));
    EXPECT_EQ(pane->slideshowPlaylistTableViewValueForAttribute(table, 1, 0), QVariant(set->name()));
    EXPECT_EQ(pane->slideshowPlaylistTableViewValueForAttribute(table, 2, 0),
              QVariant(QStringLiteral("Created Wednesday, March 05, 12 PM")));
    EXPECT_EQ(pane->slideshowPlaylistTableViewValueForAttribute(table, 3, 0), QVariant(false));
    // An attribute the pane does not know gives an invalid QVariant, not an empty text or false.
    EXPECT_FALSE(pane->slideshowPlaylistTableViewValueForAttribute(table, 7, 0).isValid());

    pane->slideshowPlaylistTableViewHeartWasClickedForRowIndex(table, 0);
    EXPECT_TRUE(set->rating());
    // A click on the heart rates the set without selecting its row.
    EXPECT_EQ(table->selectedRow(), -1);

    pane->playPhotoSet(set);
    // Playing a set carries its rating over to the pane's heart button.
    EXPECT_EQ(pane->ratingButton()->state(), 1);
    pane->exportItunesButton();
    EXPECT_EQ(shell.calls.last(), QStringLiteral("encode /movies/out.mov"));
    // The set holds five photos, but the card is left out of the movie's paths.
    EXPECT_EQ(shell.moviePaths.size(), 4);
    // The library keeps no settings records: the movie has the default ones.
    EXPECT_TRUE(std::dynamic_pointer_cast<Slideshow>(shell.movieSettings));
    EXPECT_FALSE(shell.moviePaths.join(u' ').contains(QStringLiteral("2147483647")));
}

// The playlist table on its own, with a delegate of three rows.
class PlaylistTableTest : public ::testing::Test, public KXSlideshowPlaylistTableViewDelegate
{
protected:
    // Reads the member at each call, so a test can change the number of rows while the table
    // exists.
    int slideshowPlaylistTableViewNumberOfRows(KXSlideshowPlaylistTableView *) override { return rows; }
    QVariant slideshowPlaylistTableViewValueForAttribute(KXSlideshowPlaylistTableView *, int attribute,
                                                         int row) override
    {
        return attribute == 1 ? QVariant(QStringLiteral("Set %1").arg(row)) : QVariant(false);
    }
    void slideshowPlaylistTableViewRowIndexWasSelected(KXSlideshowPlaylistTableView *, int row) override
    {
        calls << QStringLiteral("play %1").arg(row);
    }
    void slideshowPlaylistTableViewHeartWasClickedForRowIndex(KXSlideshowPlaylistTableView *, int row) override
    {
        calls << QStringLiteral("heart %1").arg(row);
    }

    void SetUp() override { table.setDelegate(this); }

    // Takes points in the table's own coordinates, converts them for the event and calls the
    // table's handler directly. A type other than down or dragged is handled as a release.
    void send(platform::Event::Type type, const QPointF &point, int clicks = 1)
    {
        platform::Event event(type, table.convertPointToView(point, nullptr));
        event.setClickCount(clicks);
        if (type == platform::Event::LeftMouseDown)
            table.mouseDown(event);
        else if (type == platform::Event::LeftMouseDragged)
            table.mouseDragged(event);
        else
            table.mouseUp(event);
    }
    // Press and release carry the same click count, so a double click is sent as one pair with
    // count 2.
    void click(const QPointF &point, int clicks = 1)
    {
        send(platform::Event::LeftMouseDown, point, clicks);
        send(platform::Event::LeftMouseUp, point, clicks);
    }

    int rows = 3;
    QStringList calls;
    KXSlideshowPlaylistTableView table {QRectF(0, 0, 300, 200)};
};

TEST_F(PlaylistTableTest, HeartAndPlayButtonSitAtTheRightOfTheirRow)
{
    const QSizeF heart = KXSlideshowPlaylistTableView::resources().heartImage.size();
    const QSizeF play = KXSlideshowPlaylistTableView::resources().playImage.size();
    // Without this, images that failed to load would have empty sizes and the rectangles below
    // would prove little.
    ASSERT_FALSE(heart.isEmpty());
    // Rows are 40 high, so row 2 begins at y 80. The heart is centred in it and rounded down to a
    // whole number: one 15 high would sit at 80 + 12 = 92. It keeps 7 from the right edge, and the
    // play button keeps 7 from the heart.
    const QRectF heart2 = table.heartImageRectForRowIndex(2);
    EXPECT_EQ(
        heart2,
        QRectF(300 - heart.width() - 7, 80 + std::floor((40 - heart.height()) / 2), heart.width(), heart.height()));
    EXPECT_EQ(table.playButtonImageRectForRowIndex(2),
              QRectF(heart2.x() - play.width() - 7, heart2.y(), play.width(), play.height()));
    // With three rows, -1 and 3 are the nearest indexes outside; both give null rectangles.
    for (int outside : {-1, 3})
        EXPECT_TRUE(table.heartImageRectForRowIndex(outside).isNull() && table.rowRectForRowIndex(outside).isNull());
}

TEST_F(PlaylistTableTest, ClicksOnHeartsPlayButtonsAndRows)
{
    click(table.heartImageRectForRowIndex(1).center());
    EXPECT_EQ(calls, QStringList({QStringLiteral("heart 1")}));
    EXPECT_EQ(table.selectedRow(), -1);

    // The play-button area of an unselected row only selects it.
    click(table.playButtonImageRectForRowIndex(0).center());
    EXPECT_EQ(table.selectedRow(), 0);
    EXPECT_EQ(calls.size(), 1);

    // Pressed, dragged out and released: nothing; dragged back in first: the set plays.
    const QRectF play = table.playButtonImageRectForRowIndex(0);
    // Row 0 is selected by now, so this press arms its play button. What counts is where the mouse
    // is at the release, which the drags keep up to date.
    send(platform::Event::LeftMouseDown, play.center());
    EXPECT_TRUE(table.mouseInPlayButtonImageRect());
    send(platform::Event::LeftMouseDragged, QPointF(5, 5));
    EXPECT_FALSE(table.mouseInPlayButtonImageRect());
    send(platform::Event::LeftMouseUp, QPointF(5, 5));
    EXPECT_EQ(calls.size(), 1);
    send(platform::Event::LeftMouseDown, play.center());
    send(platform::Event::LeftMouseDragged, QPointF(5, 5));
    send(platform::Event::LeftMouseDragged, play.center());
    send(platform::Event::LeftMouseUp, play.center());
    EXPECT_EQ(calls.last(), QStringLiteral("play 0"));
    // The release clears the pressed row, so a later drag or release cannot play it again.
    EXPECT_EQ(table.mouseDownInPlayButtonImageRectRowIndex(), -1);

    // Row 1 covers y 40 to 80, and x 20 is well away from the heart and play button. The double
    // click both selects the row and plays it.
    click(QPointF(20, 60), 2); // a double click on row 1
    EXPECT_EQ(calls.last(), QStringLiteral("play 1"));
    EXPECT_EQ(table.selectedRow(), 1);
}

TEST_F(PlaylistTableTest, AnEmptyPlaylistShowsItsMessageOnTheRowColour)
{
    rows = 0;
    const QImage shot = table.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(40, 40, 40));
    int white = 0;
    // Counts the bright pixels on one line just above the middle, where the message crosses it;
    // the comparison adds 1 or 0. The dark row colours stay far below 200.
    for (int x = 0; x < shot.width(); ++x)
        white += shot.pixelColor(x, shot.height() / 2 - 8).lightness() > 200;
    EXPECT_GT(white, 0);

    rows = 3;
    const QImage filled = table.grab().toImage();
    EXPECT_EQ(filled.pixelColor(2, 2), QColor(34, 34, 34)); // the first row
    EXPECT_EQ(filled.pixelColor(2, 42), QColor(40, 40, 40));
    // The colours alternate every 40 points. The three rows end at 120, and y 190 lies in the
    // fifth band, which has the first row's colour again.
    EXPECT_EQ(filled.pixelColor(2, 190), QColor(34, 34, 34)); // painted on below the last row
}

} // namespace preview_pane_test
