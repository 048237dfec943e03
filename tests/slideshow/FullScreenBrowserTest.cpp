// The full-screen browser with a stand-in main window of 20 photos, fades at 0 s; its windows are real
// (under Xvfb when the test runner starts one).
#include "FullScreenFixture.h"
#include "OnScreenPlatform.h"

#include <FSWindow.h>
#include <FilmstripWindow.h>
#include <FullScreenBrowserMenu.h>
#include <FullScreenImageMatrix.h>
#include <FullScreenNotifications.h>
#include <FullScreenView.h>
#include <KXDataDictionary.h>
#include <ObjectManager.h>
#include <SinglePhotoMatrix.h>
#include <Slideshow.h>
#include <SlideshowView.h>

#include <ObjectManager.h>

#include <Button.h>
#include <Menu.h>
#include <MenuItem.h>
#include <UserDefaults.h>
#include <platform/ui/Event.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

using namespace fullscreentest;
namespace fsn = FullScreenNotifications;

namespace {

qint64 defaultSlideshow()
{
    return platform::UserDefaults::standardUserDefaults().integerForKey(fsn::DefaultSlideshowKey);
}

QList<double> alphas(const FullScreenView &view)
{
    return {view.fullScreenWindow()->alphaValue(), view.browserMenu()->alphaValue(),
            view.filmstripWindow()->alphaValue()};
}

} // namespace

class FullScreenBrowser : public FullScreenFixture
{
protected:
    // The browser on six photos with a show started from its strip by Space.
    std::unique_ptr<FullScreenController> browserPlayingAShow()
    {
        shell.grid = addPhotos(6);
        auto controller = makeController();
        controller->enableFullScreenMode();
        releaseKey(controller->fullScreenView()->filmstripWindow(), Qt::Key_Space);
        EXPECT_TRUE(player.running());
        EXPECT_TRUE(playerShell.surface);
        return controller;
    }
};

TEST_F(FullScreenBrowser, StepsPlaysAndLeavesAsTheUserAndTheRemoteAsk)
{
    shell.grid = addPhotos(20);
    shell.selection = {3, 7};
    addSlideshows(3);
    platform::UserDefaults::standardUserDefaults().setInteger(2, fsn::DefaultSlideshowKey);
    auto controller = makeController();

    // Opens on the first selected photo, with the strip there too, and takes the remote.
    controller->enableFullScreenMode();
    ASSERT_TRUE(controller->displayed());
    FullScreenView *view = controller->fullScreenView();
    FullScreenImageMatrix *strip = view->filmstripWindow()->imageMatrix();
    EXPECT_EQ(view->photoMatrix()->photo(), shell.grid[3]);
    EXPECT_EQ(strip->currentPhotoIndex(), 3);
    EXPECT_EQ(strip->photoArray().size(), 20);
    EXPECT_EQ(shell.remoteView, 0);

    // The Right key acts when released: the strip slides by one cell and the next photo shows.
    const QRectF third = strip->recordAt(4)->gridRect;
    releaseKey(view->filmstripWindow(), Qt::Key_Right);
    EXPECT_EQ(strip->currentPhotoIndex(), 4);
    EXPECT_EQ(view->photoMatrix()->photo(), shell.grid[4]);
    EXPECT_DOUBLE_EQ(strip->recordAt(4)->gridRect.x(), third.x() - strip->gridSize());

    // Space plays the strip's photos from its current one with the default settings; the windows hide.
    releaseKey(view->filmstripWindow(), Qt::Key_Space);
    ASSERT_TRUE(player.running());
    EXPECT_EQ(player.photoCount(), 20);
    EXPECT_EQ(player.slideIndex(), 4);
    EXPECT_EQ(player.preferencesIndex(), 2);
    EXPECT_EQ(alphas(*view), QList<double>({0, 0, 0}));

    // The show's stop notice stops the player and brings the windows back.
    platform::NotificationCenter::defaultCenter().postNotificationName(SlideshowNotifications::DidStop,
                                                                       playerShell.surface.get());
    EXPECT_FALSE(player.running());
    EXPECT_EQ(playerShell.stops, 1);
    EXPECT_EQ(alphas(*view), QList<double>({1, 1, 1}));

    // The gear menu lists the saved settings with the default ticked; the choice is stored.
    QList<int> ticks;
    platform::Menu::setRunnerForTesting([&](platform::Menu &menu, const QPointF &, platform::MenuItem *) {
        for (const auto &item : menu.items())
            ticks.append(item->state());
        return menu.itemAtIndex(1);
    });
    view->browserMenu()->button(FullScreenBrowserMenu::GearTag)->performClick();
    platform::Menu::setRunnerForTesting(nullptr);
    EXPECT_EQ(ticks, QList<int>({0, 0, 1}));
    EXPECT_EQ(defaultSlideshow(), 1);

    // The remote's Play starts with the first settings whatever the default, from the strip's photo; its
    // release does nothing.
    platform::UserDefaults::standardUserDefaults().setInteger(2, fsn::DefaultSlideshowKey);
    controller->sendRemoteButtonEvent(SlideshowController::RemotePlay, false);
    EXPECT_FALSE(player.running());
    controller->sendRemoteButtonEvent(SlideshowController::RemotePlay, true);
    ASSERT_TRUE(player.running());
    EXPECT_EQ(player.preferencesIndex(), 0);
    EXPECT_EQ(player.slideIndex(), 4);
    platform::NotificationCenter::defaultCenter().postNotificationName(SlideshowNotifications::DidStop,
                                                                       playerShell.surface.get());

    // Escape (released in the bar) asks the shell to leave; the windows go and the grid is as it was.
    QPointer<FilmstripWindow> stripWindow = view->filmstripWindow();
    releaseKey(view->browserMenu(), Qt::Key_Escape);
    EXPECT_EQ(shell.exits, 1);
    EXPECT_FALSE(controller->displayed());
    EXPECT_EQ(controller->fullScreenView(), nullptr);
    EXPECT_EQ(shell.closedNotices, 1);
    EXPECT_EQ(shell.selection, QList<qsizetype>({3, 7}));
    deleteClosedWindows();
    EXPECT_TRUE(stripWindow.isNull());
}

TEST_F(FullScreenBrowser, ChoosesItsPhotosByTheViewItOpensOn)
{
    shell.grid = addPhotos(5);
    auto controller = makeController();
    struct Case
    {
        FullScreenShell::ShownView view;
        QList<qsizetype> selection;
        int shown; // index into the grid; -1 none
        int stripIndex;
        int stripCount;
    };
    const Case cases[] = {
        {FullScreenShell::ShownView::PhotoGrid, {}, 0, 0, 5},
        {FullScreenShell::ShownView::PhotoGrid, {2, 4}, 2, 2, 5},
        {FullScreenShell::ShownView::Other, {1}, -1, 0, 0},
    };
    for (const Case &c : cases) {
        shell.view = c.view;
        shell.selection = c.selection;
        controller->enableFullScreenMode();
        FullScreenView *view = controller->fullScreenView();
        EXPECT_EQ(view->photoMatrix()->photo(), c.shown < 0 ? nullptr : shell.grid[c.shown]);
        EXPECT_EQ(view->filmstripWindow()->imageMatrix()->currentPhotoIndex(), c.stripIndex);
        EXPECT_EQ(view->filmstripWindow()->imageMatrix()->photoArray().size(), c.stripCount);
        controller->closeFullScreenMode();
    }
}

TEST_F(FullScreenBrowser, AOnePhotoStripPlaysTheCurrentViewAndAnEmptyOnePlaysNothing)
{
    const QList<PhotoPtr> photos = addPhotos(4);
    shell.grid = {photos[2]};
    auto controller = makeController();
    controller->enableFullScreenMode();

    // The grid has since changed: a strip of one photo plays the view's photos from the first.
    shell.grid = photos;
    controller->startSlideshow(1);
    ASSERT_TRUE(player.running());
    EXPECT_EQ(player.photoCount(), 4);
    EXPECT_EQ(player.slideIndex(), 0);
    platform::NotificationCenter::defaultCenter().postNotificationName(SlideshowNotifications::DidStop,
                                                                       playerShell.surface.get());

    // The selection and the grid emptied while the browser was open: no show, the windows stay.
    shell.grid.clear();
    shell.selection.clear();
    controller->fullScreenView()->filmstripWindow()->imageMatrix()->setPhotoArray({});
    controller->startSlideshow(std::nullopt);
    EXPECT_FALSE(player.running());
    EXPECT_EQ(alphas(*controller->fullScreenView()), QList<double>({1, 1, 1}));

    // Closed, with an empty view: the remote's Play starts nothing; Menu still asks to leave.
    controller->closeFullScreenMode();
    controller->sendRemoteButtonEvent(SlideshowController::RemotePlay, true);
    EXPECT_FALSE(player.running());
    controller->sendRemoteButtonEvent(SlideshowController::RemoteMenu, true);
    EXPECT_EQ(shell.exits, 1);
}

TEST_F(FullScreenBrowser, RemoteButtonsStepTheStripAndPlayOnlyWhereAShowCanRun)
{
    shell.grid = addPhotos(6);
    auto controller = makeController();
    controller->enableFullScreenMode();
    FullScreenImageMatrix *strip = controller->fullScreenView()->filmstripWindow()->imageMatrix();
    controller->sendRemoteButtonEvent(SlideshowController::RemoteRight, true);
    controller->sendRemoteButtonEvent(SlideshowController::RemoteRight, true);
    controller->sendRemoteButtonEvent(SlideshowController::RemoteLeft, true);
    controller->sendRemoteButtonEvent(SlideshowController::RemoteRight, false);
    controller->sendRemoteButtonEvent(4, true);
    controller->sendRemoteButtonEvent(2, true);
    EXPECT_EQ(strip->currentPhotoIndex(), 1);
    EXPECT_EQ(controller->fullScreenView()->photoMatrix()->photo(), shell.grid[1]);

    shell.canRun = false;
    controller->sendRemoteButtonEvent(SlideshowController::RemotePlay, true);
    EXPECT_FALSE(player.running());
}

// A show started in the browser takes the keyboard once its window is up: a key released in the browser before
// that is the show's. Escape at once ends the show, never the browser under it; once the show is over the keys
// are the browser's again.
TEST_F(FullScreenBrowser, KeysThatReachTheBrowserWhileItsShowPlaysGoToTheShow)
{
    auto controller = browserPlayingAShow();
    ASSERT_TRUE(playerShell.surface);
    FullScreenView *view = controller->fullScreenView();

    releaseKey(view->browserMenu(), Qt::Key_Right);
    releaseKey(view->filmstripWindow(), Qt::Key_Escape);
    EXPECT_EQ(playerShell.surface->keys,
              (std::vector<unsigned short> {platform::keycode::RightArrow, platform::keycode::Escape}));
    EXPECT_EQ(shell.exits, 0);
    EXPECT_TRUE(controller->displayed());
    EXPECT_EQ(view->filmstripWindow()->imageMatrix()->currentPhotoIndex(), 0);

    // The show's view answers Escape with its stop notice.
    platform::NotificationCenter::defaultCenter().postNotificationName(SlideshowNotifications::DidStop,
                                                                       playerShell.surface.get());
    ASSERT_FALSE(player.running());
    releaseKey(view->filmstripWindow(), Qt::Key_Right);
    EXPECT_EQ(view->filmstripWindow()->imageMatrix()->currentPhotoIndex(), 1);
    releaseKey(view->filmstripWindow(), Qt::Key_Escape);
    EXPECT_EQ(shell.exits, 1);
    EXPECT_EQ(playerShell.surface->keys.size(), 2u);
}

// As a show's window takes over from the browser's, the window system may hand Escape to no window that
// holds the keys: to the photo window under the pointer, or to the strip while the display is still dark.
// Either way the first Escape ends the show.
TEST_F(FullScreenBrowser, EscapeAsTheShowComesUpEndsItWhereverItIsReleased)
{
    auto controller = browserPlayingAShow();
    ASSERT_TRUE(playerShell.surface);
    FullScreenView *view = controller->fullScreenView();

    releaseKey(view->fullScreenWindow(), Qt::Key_Escape);
    EXPECT_EQ(playerShell.surface->keys, std::vector<unsigned short> {platform::keycode::Escape}) << "over the photo";

    playerShell.surface->keys.clear();
    FullScreenMenuBase::setKeysIgnored(true);
    releaseKey(view->filmstripWindow(), Qt::Key_Escape);
    FullScreenMenuBase::setKeysIgnored(false);
    EXPECT_TRUE(playerShell.surface->keys.empty()) << "the show's start is not over yet";
    QCoreApplication::processEvents();
    EXPECT_EQ(playerShell.surface->keys, std::vector<unsigned short> {platform::keycode::Escape})
        << "while the display was dark";
    EXPECT_EQ(shell.exits, 0);
    EXPECT_TRUE(controller->displayed());
}

// Keys released while the display is dark are dropped, except Escape: it acts once the display is back.
TEST_F(FullScreenBrowser, KeysAreIgnoredWhileTheDisplayFadesAndHeldKeysActOnce)
{
    shell.grid = addPhotos(6);
    auto controller = makeController();
    controller->enableFullScreenMode();
    FilmstripWindow *window = controller->fullScreenView()->filmstripWindow();
    FullScreenMenuBase::setKeysIgnored(true);
    releaseKey(window, Qt::Key_Right);
    FullScreenMenuBase::setKeysIgnored(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.exits, 0);
    EXPECT_EQ(window->imageMatrix()->currentPhotoIndex(), 0);

    // A held key repeats its release; only the first acts.
    releaseKey(window, Qt::Key_Right);
    releaseKey(window, Qt::Key_Right, true);
    releaseKey(window, Qt::Key_Right, true);
    EXPECT_EQ(window->imageMatrix()->currentPhotoIndex(), 1);

    FullScreenMenuBase::setKeysIgnored(true);
    releaseKey(window, Qt::Key_Escape);
    EXPECT_EQ(shell.exits, 0);
    FullScreenMenuBase::setKeysIgnored(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.exits, 1);
}

TEST_F(FullScreenBrowser, APhotoWhoseFileWentShowsTheNotFoundState)
{
    shell.grid = addPhotos(3);
    auto controller = makeController();
    controller->enableFullScreenMode();
    QFile::remove(shell.grid[1]->imagePath());
    releaseKey(controller->fullScreenView()->filmstripWindow(), Qt::Key_Right);
    SinglePhotoMatrix *matrix = controller->fullScreenView()->photoMatrix();
    ASSERT_EQ(matrix->photo(), shell.grid[1]);
    EXPECT_TRUE(matrix->photo()->shouldDrawImageNotFoundOverlay());
    const QImage drawn = matrix->grab().toImage();
    EXPECT_FALSE(drawn.isNull());
    // Something is drawn in the middle of the black screen.
    const QPoint middle(drawn.width() / 2, drawn.height() / 2);
    EXPECT_NE(drawn.pixelColor(middle), QColor(Qt::black));
}

TEST_F(FullScreenBrowser, SavesTheGridsSelectionAsAMovieWithTheDefaultSettings)
{
    shell.grid = addPhotos(5);
    shell.selection = {1, 3};
    addSlideshows(3);
    platform::UserDefaults::standardUserDefaults().setInteger(2, fsn::DefaultSlideshowKey);
    auto controller = makeController();
    shell.view = FullScreenShell::ShownView::PhotoGrid;
    controller->enableFullScreenMode();
    FullScreenView *view = controller->fullScreenView();

    // Cancelled: the windows go back to their levels and no movie is made.
    view->browserMenu()->button(FullScreenBrowserMenu::SaveTag)->performClick();
    EXPECT_TRUE(shell.movies.empty());
    EXPECT_EQ(view->filmstripWindow()->level(), FullScreenView::kControlWindowLevel);

    // A save request that names the second settings still makes the movie with the default, the third.
    shell.panelAnswer = QStringLiteral("/tmp/out.mov");
    ObjectManager &library = ObjectManager::sharedManager();
    ASSERT_NE(library.slideshowForIndex(1), library.slideshowForIndex(2));
    platform::NotificationCenter::defaultCenter().postNotificationName(fsn::SelectQuickTimeFile, view->browserMenu(),
                                                                       {{fsn::SlideshowFormatKey, 1}});
    ASSERT_EQ(shell.movies.size(), 1u);
    EXPECT_EQ(shell.movies[0].path, "/tmp/out.mov");
    EXPECT_EQ(shell.movies[0].paths, QStringList({shell.grid[1]->imagePath(), shell.grid[3]->imagePath()}));
    EXPECT_EQ(shell.movies[0].slideshow, library.slideshowForIndex(2));
    EXPECT_EQ(shell.panelDirectory, SlideshowView::movieFolder());
}

// A new library keeps no settings records: the movie is made with the default settings, as a show plays them.
TEST_F(FullScreenBrowser, AMovieOfANewLibraryHasTheDefaultSettings)
{
    shell.grid = addPhotos(2);
    ASSERT_TRUE(ObjectManager::sharedManager().slideshows().isEmpty());
    auto controller = makeController();
    shell.view = FullScreenShell::ShownView::PhotoGrid;
    controller->enableFullScreenMode();
    shell.panelAnswer = QStringLiteral("/tmp/out.mov");
    controller->saveToQuickTime(0);
    ASSERT_EQ(shell.movies.size(), 1u);
    const auto settings = std::dynamic_pointer_cast<Slideshow>(shell.movies[0].slideshow);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->slideshowName(), Slideshow().slideshowName());
    EXPECT_EQ(shell.movies[0].paths.size(), 2);
}

TEST_F(FullScreenBrowser, RotationTurnsThePhotoTheStripAndTheView)
{
    shell.grid = addPhotos(2);
    auto controller = makeController();
    controller->enableFullScreenMode();
    const PhotoPtr photo = shell.grid[0];
    struct Case
    {
        int from;
        bool clockwise;
        int to;
        float stripEnd;
        float viewAngle;
    };
    const Case cases[] = {
        {0, true, 3, 270, 90},  {1, true, 0, 0, 0},      {2, true, 1, 90, 270},  {3, true, 2, 180, 180},
        {0, false, 1, 90, 270}, {1, false, 2, 180, 180}, {2, false, 3, 270, 90}, {3, false, 0, 360, 360},
    };
    for (const Case &c : cases) {
        photo->setRotation(c.from);
        c.clockwise ? controller->rotateImageCW(photo) : controller->rotateImageCCW(photo);
        EXPECT_EQ(photo->rotation(), c.to) << c.from << c.clockwise;
        EXPECT_FLOAT_EQ(controller->fullScreenView()->filmstripWindow()->imageMatrix()->recordAt(0)->rotation,
                        c.stripEnd);
        EXPECT_FLOAT_EQ(controller->fullScreenView()->photoMatrix()->rotationAngle(), c.viewAngle);
    }
    EXPECT_FLOAT_EQ(FullScreenController::translatePhotoDirection(7, true), 0);
}

// A photo whose thumbnail is still being made (an import under way) gets its cell drawn once it arrives.
TEST_F(FullScreenBrowser, AThumbnailThatArrivesLaterIsDrawnInItsCell)
{
    shell.grid = addPhotos(2);
    const PhotoPtr late = shell.grid[1];
    const QString thumbFile = late->thumbPath();
    QFile::remove(thumbFile);
    if (const auto store = ObjectManager::sharedManager().fastPhotoGridThumbnails())
        store->removeDataForKey(late->objectId());
    ASSERT_TRUE(late->thumb().isNull());
    auto controller = makeController();
    controller->enableFullScreenMode();
    FullScreenImageMatrix *strip = controller->fullScreenView()->filmstripWindow()->imageMatrix();
    const FullScreenThumbnailRecordPtr record = strip->recordAt(1);
    ASSERT_TRUE(record);
    const QPoint cell = record->gridRect.center().toPoint();
    const QColor empty = strip->grab().toImage().pixelColor(cell.x(), strip->height() - cell.y());

    QImage thumbnail(64, 48, QImage::Format_RGB32);
    thumbnail.fill(QColor(250, 250, 0));
    ASSERT_TRUE(thumbnail.save(thumbFile, "JPEG"));
    strip->displayIfNeeded();
    ASSERT_FALSE(strip->needsDisplay());
    // Nothing else tells the strip: it asks for its drawing again by itself.
    clock.advance(FullScreenImageMatrix::kThumbnailRetrySeconds);
    EXPECT_TRUE(strip->needsDisplay());
    const QColor drawn = strip->grab().toImage().pixelColor(cell.x(), strip->height() - cell.y());
    EXPECT_NE(drawn, empty);
    EXPECT_GT(drawn.red(), 200);
    EXPECT_GT(drawn.green(), 200);
}
