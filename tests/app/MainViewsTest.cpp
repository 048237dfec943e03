// Switching the main views, the breadcrumb bar's place, the status line, and the search field, tray and
// sort order acting on the real main window's photo grid.
#include "ShellFixture.h"

#include "BreadCrumbPlacement.h"
#include "LibraryLoadingIndicator.h"
#include "MainGrids.h"
#include "MainTabView.h"
#include "MenuCommands.h"
#include "SearchFieldTyping.h"

#include <GenericTagDelegate.h>
#include <ImageView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXDataDictionary.h>
#include <KXGarageDoorBackgroundView.h>
#include <KXScrollView.h>
#include <KXSlider.h>
#include <LibraryPictureServices.h>
#include <MUPhotoView.h>
#include <NSImageViewAnimated.h>
#include <TextField.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

QString stored(const char *key)
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(key));
}

} // namespace

class MainViewsTest : public ShellFixture
{
public:
    MUPhotoView *photoGrid() const { return static_cast<MUPhotoView *>(window->gridPlaces().photoView); }
    MUPhotoView *tagGrid() const { return static_cast<MUPhotoView *>(window->gridPlaces().tagView); }
    int tab() const { return window->selectedTab(); }
    QStringList captions() const
    {
        QStringList list;
        for (const RecordPtr &record : photoGrid()->photosArray())
            list << std::static_pointer_cast<Photo>(record)->caption();
        return list;
    }
    // Three photos: p0 with Anna, p1 with Bob, p2 with both; dated a day apart, p2 first.
    void startWithPeople()
    {
        writeLibrary(3);
        ObjectManager::resetSharedManager();
        start();
        ObjectManager &library = ObjectManager::sharedManager();
        anna = Tag::create();
        anna->setName(QStringLiteral("Anna"));
        bob = Tag::create();
        bob->setName(QStringLiteral("Bob"));
        library.addTagToLibrary(anna);
        library.addTagToLibrary(bob);
        for (const PhotoPtr &photo : library.photos()) {
            const int n = photo->caption().mid(1).toInt();
            photo->setDate(QDateTime(QDate(2008, 1, 10 - n), QTime(12, 0)));
            if (n != 1)
                library.addTagToPhoto(anna, photo);
            if (n != 0)
                library.addTagToPhoto(bob, photo);
        }
        controller->sortPhotos();
        // The grids follow the new tags on the next turn, before the user's first key.
        QCoreApplication::processEvents();
    }
    TagPtr anna, bob;
};

TEST_F(MainViewsTest, SwitchingStoresTheViewAndPlacesTheBar)
{
    writeLibrary(3, 1);
    start();
    ASSERT_EQ(tab(), MainWindow::PhotoGridTab);
    struct Row
    {
        const char *label;
        std::function<void(AppController &)> action;
        const char *view;
        const char *modeKey; // the mode's remembered view, when it changes
        const char *modeValue;
        int tab;
        int barState;
        bool sliderShown;
        int barControls; // the buttons (and the rating, progress and separator) the bar shows
    };
    const Row rows[] = {
        {"face grid", [](AppController &c) { c.showBoxGridView(); }, "Box Grid", "KXCurrentActiveTaggerView",
         "Box Grid", MainWindow::BoxGridTab, 2, true, 3},
        {"tagger", [](AppController &c) { c.showBoxSingleImageView(); }, "Box Single", "KXCurrentActiveTaggerView",
         "Box Single", MainWindow::TaggerTab, 3, false, 5},
        {"trash", [](AppController &c) { c.toggleTrashMode(); }, "Trash", nullptr, nullptr, MainWindow::TrashTab, 4,
         false, 1},
        {"back from the trash", [](AppController &c) { c.toggleTrashMode(); }, "Box Single", nullptr, nullptr,
         MainWindow::TaggerTab, 3, false, 5},
        {"back to the faces", [&](AppController &c) { c.switchMainView(MainViewSwitch::View::FaceSingle); }, "Box Grid",
         nullptr, nullptr, MainWindow::BoxGridTab, 2, true, 3},
        {"single photo", [](AppController &c) { c.showPhotoSingleImageView(); }, "Photo Single",
         "KXCurrentActivePhotoView", "Photo Single", MainWindow::SinglePhotoTab, 1, false, 7},
        {"photo grid", [](AppController &c) { c.showPhotoGridView(); }, "Photo Grid", "KXCurrentActivePhotoView",
         "Photo Grid", MainWindow::PhotoGridTab, 0, true, 7},
    };
    for (const Row &row : rows) {
        row.action(*controller);
        QCoreApplication::processEvents();
        EXPECT_EQ(stored("KXCurrentActiveView"), QString::fromLatin1(row.view)) << row.label;
        if (row.modeKey) {
            EXPECT_EQ(stored(row.modeKey), QString::fromLatin1(row.modeValue)) << row.label;
        }
        EXPECT_EQ(tab(), row.tab) << row.label;
        EXPECT_EQ(window->gridPlaces().breadCrumbView->currentState(), row.barState) << row.label;
        EXPECT_EQ(part("sliderTabView")->isHidden(), !row.sliderShown) << row.label;
        EXPECT_FALSE(window->gridPlaces().breadCrumbView->isHidden()) << row.label;
        // The view's buttons show, each inside the bar.
        int shownControls = 0;
        for (const platform::View *control : window->gridPlaces().breadCrumbView->subviews())
            if (!control->isHidden()) {
                ++shownControls;
                EXPECT_TRUE(window->gridPlaces().breadCrumbView->bounds().contains(control->frame())) << row.label;
            }
        EXPECT_EQ(shownControls, row.barControls) << row.label;
        // Only the questions of the stored view answer yes.
        EXPECT_EQ(controller->isPhotoView(), row.tab == MainWindow::PhotoGridTab) << row.label;
        EXPECT_EQ(controller->isSingleImageView(), row.tab == MainWindow::SinglePhotoTab) << row.label;
        EXPECT_EQ(controller->isTaggerView(), row.tab == MainWindow::TaggerTab) << row.label;
        EXPECT_EQ(controller->isBoxView(), row.tab == MainWindow::BoxGridTab) << row.label;
        // The face panel over the tray closes for the faces and opens for the photos.
        if (row.tab != MainWindow::TrashTab) {
            EXPECT_EQ(controller->garageDoorShown(),
                      row.tab == MainWindow::BoxGridTab || row.tab == MainWindow::TaggerTab)
                << row.label;
        }
    }
    // The bar floats 10 points inside the photo grid's top and sides.
    const QRectF bar = window->gridPlaces().breadCrumbView->frame();
    const QRectF grid = window->gridPlaces().photoScrollView->convertRectToView(
        window->gridPlaces().photoScrollView->bounds(), nullptr);
    EXPECT_EQ(bar.x(), 10.0);
    EXPECT_EQ(bar.y() + bar.height(), grid.y() + grid.height() - 10.0);
}

TEST_F(MainViewsTest, ShowingTheShownViewOnlyAnnouncesIt)
{
    writeLibrary(3, 1);
    start();
    const BoxPtr box = *ObjectManager::sharedManager().boxes().begin();
    ObjectManager::sharedManager().selectBox(box);
    window->gridPlaces().breadCrumbView->setFrame(QRectF(1, 2, 3, 38));
    int announced = 0;
    QObject::connect(controller.get(), &AppController::isPhotoViewAnnounced, [&announced] { ++announced; });
    controller->showPhotoGridView();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(ObjectManager::sharedManager().selectedBoxes(), QList<BoxPtr> {box});
    EXPECT_EQ(window->gridPlaces().breadCrumbView->frame(), QRectF(1, 2, 3, 38));
    controller->showBoxGridView();
    EXPECT_TRUE(ObjectManager::sharedManager().selectedBoxes().isEmpty() || tab() == MainWindow::BoxGridTab);
    controller->showPhotoGridView();
    EXPECT_TRUE(ObjectManager::sharedManager().selectedBoxes().isEmpty());
}

TEST_F(MainViewsTest, TheTrashStoredAtStartUpOpensAndLeavesForThePhotoGrid)
{
    writeLibrary(2);
    setDefault(QStringLiteral("KXCurrentActiveView"), QStringLiteral("Trash"));
    start();
    EXPECT_EQ(tab(), MainWindow::TrashTab);
    EXPECT_TRUE(controller->isTrashView());
    controller->toggleTrashMode();
    EXPECT_EQ(stored("KXCurrentActiveView"), QStringLiteral("Photo Grid"));
    EXPECT_EQ(tab(), MainWindow::PhotoGridTab);
}

// The panel over the visual-search tray closes (a move down by its travel) for the face grid and the tagger,
// hiding the tray's buttons, and opens for the photo views; asking for the state it has moves nothing.
TEST_F(MainViewsTest, TheGarageDoorClosesOverTheSearchTrayForTheFaceViewsOnly)
{
    writeLibrary(2, 1);
    start();
    KXGarageDoorBackgroundView *door = part<KXGarageDoorBackgroundView>("garageDoorBackground");
    const QRectF open = door->frame();
    const QRectF closed = open.translated(0, -MainWindow::GarageDoorTravel);
    const struct
    {
        const char *name;
        std::function<void()> go;
        bool shown;
    } steps[] = {
        {"face grid", [&] { controller->showBoxGridView(); }, true},
        {"tagger", [&] { controller->showBoxSingleImageView(); }, true},
        {"photo grid", [&] { controller->showPhotoGridView(); }, false},
        {"single photo", [&] { controller->showPhotoSingleImageView(); }, false},
        {"face grid again", [&] { controller->showBoxGridView(); }, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.go();
        QCoreApplication::processEvents(); // the door moves on the next turn
        EXPECT_EQ(controller->garageDoorShown(), step.shown);
        EXPECT_EQ(door->frame(), step.shown ? closed : open);
        EXPECT_EQ(window->finderAndOrButton()->isHidden(), step.shown);
        EXPECT_EQ(window->finderClearButton()->isHidden(), step.shown);
    }
    controller->setGarageDoorShown(true);
    EXPECT_EQ(door->frame(), closed);
    controller->setGarageDoorShown(false);
    controller->setGarageDoorShown(false);
    EXPECT_EQ(door->frame(), open);
}

// The View menu's switch between photos and faces has the thumbnail store of the grid it shows read in the
// background, once per switch; a single view reads none.
TEST_F(MainViewsTest, SwitchingGridsPreloadsTheThumbnailsOfTheGridInFront)
{
    writeLibrary(2, 1);
    start();
    ObjectManager &library = ObjectManager::sharedManager();
    const std::shared_ptr<KXDataDictionary> photos = library.fastPhotoGridThumbnails();
    const std::shared_ptr<KXDataDictionary> faces = library.fastBoxGridThumbnails();
    ASSERT_TRUE(photos && faces);
    const struct
    {
        const char *name;
        std::function<void()> go;
        int photoReads, faceReads;
    } steps[] = {
        {"faces", [&] { controller->menuCommands()->perform(MenuCommand::TaggingMode); }, 0, 1},
        {"photos", [&] { controller->menuCommands()->perform(MenuCommand::TaggingMode); }, 1, 0},
        {"single photo", [&] { controller->showPhotoSingleImageView(); }, 0, 0},
        {"active grid asked in a single view", [&] { controller->preloadThumbnailsForScrollingForActiveGridView(); }, 0,
         0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const int photosBefore = photos->persistentStorePreloadRequests();
        const int facesBefore = faces->persistentStorePreloadRequests();
        step.go();
        EXPECT_EQ(photos->persistentStorePreloadRequests() - photosBefore, step.photoReads);
        EXPECT_EQ(faces->persistentStorePreloadRequests() - facesBefore, step.faceReads);
    }
    EXPECT_EQ(stored("KXCurrentActiveView"), QStringLiteral("Photo Single"));
}

// The tray's buttons: all or any of its people, stored and shown by the button; Clear empties the tray.
TEST_F(MainViewsTest, TheSearchTraysButtonsChooseAllOrAnyAndEmptyIt)
{
    startWithPeople();
    const QString key = QStringLiteral("KXCurrentVisualSearchOperator");
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    controller->visualSearchTray().setTags({anna, bob});
    bool before = defaults.boolForKey(key);
    for (int click = 0; click < 2; ++click) {
        window->finderAndOrButton()->performClick();
        const bool all = defaults.boolForKey(key);
        EXPECT_NE(all, before) << "each click switches between all and any";
        before = all;
        EXPECT_EQ(window->finderAndOrButton()->state(), all ? 1 : 0);
        EXPECT_EQ(captions().size(), all ? 1 : 3);
    }
    window->finderClearButton()->performClick();
    EXPECT_TRUE(controller->visualSearchTray().tags().isEmpty());
    EXPECT_EQ(captions().size(), 3);
}

TEST_F(MainViewsTest, ThePhotoGridIsNoPhotoViewWhileTheLibraryLoads)
{
    writeLibrary(2);
    start();
    ASSERT_TRUE(controller->isPhotoView());
    controller->showLoadLibraryAnimation(QString());
    EXPECT_FALSE(controller->isPhotoView());
    EXPECT_TRUE(window->gridPlaces().breadCrumbView->isHidden()) << "no empty breadcrumb bar over the loading tab";
    EXPECT_TRUE(window->libraryProgress()->isAnimating());
    controller->showPhotoGridView();
    EXPECT_FALSE(window->gridPlaces().breadCrumbView->isHidden());
    EXPECT_FALSE(window->libraryProgress()->isAnimating());
}

TEST(BreadCrumbPlacementTest, Frames)
{
    const auto frames = BreadCrumbPlacement::overGrid(600.0, 700.0, 38.0);
    EXPECT_EQ(frames.breadCrumb, QRectF(10, 552, 680, 38));
    EXPECT_EQ(frames.ruler, QRectF(0, 585, 700, 15));
    EXPECT_EQ(BreadCrumbPlacement::overFilmstrip(QRectF(0, 500, 651, 110), 38.0), QRectF(10, 452, 631, 38));
}

TEST_F(MainViewsTest, SearchFieldTrayAndSortFilterThePhotoGrid)
{
    startWithPeople();
    EXPECT_EQ(captions(), (QStringList {"p2", "p1", "p0"}));
    EXPECT_EQ(window->statusText(), QStringLiteral("3 photos, 2 tags"));

    // Typed into the field as the user does, key by key; each key writes the status line once.
    int statusWrites = 0;
    QObject::connect(controller.get(), &AppController::statusTextUpdated, [&statusWrites] { ++statusWrites; });
    ASSERT_TRUE(SearchFieldTyping::type(window.get(), QStringLiteral("anna")));
    EXPECT_EQ(statusWrites, 4);
    EXPECT_EQ(controller->searchString(), QStringLiteral("anna"));
    EXPECT_EQ(captions(), (QStringList {"p2", "p0"}));
    EXPECT_EQ(window->statusText(), QStringLiteral("2 of 3 photos, 1 of 2 tags"));
    EXPECT_EQ(tagGrid()->photosArray(), MUPhotoView::Items {anna}) << "the tag grid shows the tags searched for";
    EXPECT_EQ(window->gridPlaces().breadCrumbView->currentState(), 7); // searching from the photo grid

    // The tray's people join the text, and the tray shows them; "tags:" drops the photo filter, tray included.
    controller->visualSearchTray().appendTags({bob});
    EXPECT_EQ(captions(), QStringList {"p2"});
    EXPECT_EQ(controller->grids()->visualSearchTags()->tags(), QList<TagPtr> {bob});
    controller->setSearchString(QStringLiteral("tags:"));
    EXPECT_EQ(captions(), (QStringList {"p2", "p1", "p0"}));
    controller->setSearchString(QStringLiteral("photos:=1/8/2008"));
    EXPECT_EQ(captions(), QStringList {"p2"});

    // The sort order is read from the settings as they change.
    controller->clearSearch();
    EXPECT_TRUE(controller->visualSearchTray().tags().isEmpty());
    EXPECT_TRUE(controller->grids()->visualSearchTags()->tags().isEmpty());
    EXPECT_EQ(tagGrid()->photoCount(), 2);
    // People dropped into the tray search at once.
    controller->grids()->visualSearchTags()->appendTags({bob});
    EXPECT_EQ(captions(), (QStringList {"p2", "p1"}));
    controller->grids()->visualSearchTags()->clearTags();
    EXPECT_EQ(captions(), (QStringList {"p2", "p1", "p0"}));
    setDefault(QStringLiteral("KXCurrentPhotoSortOrder"), QStringLiteral("Descending"));
    EXPECT_EQ(captions(), (QStringList {"p0", "p1", "p2"}));
    setDefault(QStringLiteral("KXCurrentPhotoSort"), QStringLiteral("Tag Count"));
    EXPECT_EQ(captions(), (QStringList {"p2", "p0", "p1"}));
}

TEST_F(MainViewsTest, ClearingASearchReturnsToWhereTheUserWas)
{
    writeLibrary(400);
    start();
    photoGrid()->scrollToBeginningOfDocument();
    const RecordPtr far = photoGrid()->photosArray().at(300);
    photoGrid()->setBookmark(far);
    photoGrid()->returnToBookmark();
    photoGrid()->bookmarkCurrent();
    const RecordPtr before = photoGrid()->bookmark();
    ASSERT_NE(before, photoGrid()->photosArray().first());
    controller->setSearchString(QStringLiteral("p3"));
    controller->setSearchString(QStringLiteral("p39"));
    controller->setSearchString(QString());
    photoGrid()->bookmarkCurrent();
    EXPECT_EQ(photoGrid()->bookmark(), before);
}

TEST_F(MainViewsTest, TheZoomSliderSetsThePictureSize)
{
    writeLibrary(2);
    setDefault(QStringLiteral("KXCurrentPhotoSize"), 200.0);
    start();
    EXPECT_EQ(photoGrid()->photoSize(), 200.0);
    EXPECT_EQ(window->photoSlider()->doubleValue(), 200.0);
    window->photoSlider()->setDoubleValue(90.0);
    window->photoSlider()->sendAction();
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("KXCurrentPhotoSize")), 90.0);
    EXPECT_EQ(photoGrid()->photoSize(), 90.0);
}

// The face-mode image pulses while faces wait for a name, also when that changes without a switch of views:
// a face detected, named, the naming undone, the face deleted.
TEST_F(MainViewsTest, TheFaceModeImageFollowsTheFacesWaitingForAName)
{
    writeLibrary(1);
    start();
    ObjectManager &library = ObjectManager::sharedManager();
    const auto pulsing = [this] {
        QCoreApplication::processEvents();
        return animating(part<platform::ImageView>("faceModeImage"));
    };
    EXPECT_FALSE(pulsing());
    const PhotoPtr photo = *library.photos().begin();
    const BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1, 0.2, 0.1, 0.1), photo);
    library.addBoxToPhoto(box, photo);
    EXPECT_TRUE(pulsing()) << "a face was found";
    const TagPtr anna = Tag::createWithBoxes({box});
    anna->setName(QStringLiteral("Anna"));
    library.addTagToLibrary(anna);
    EXPECT_FALSE(pulsing()) << "the face was named";
    ASSERT_TRUE(library.undoManager().canUndo());
    library.undoManager().undo();
    EXPECT_TRUE(pulsing()) << "the naming was undone";
    library.removeBoxesFromPhotos({box});
    EXPECT_FALSE(pulsing()) << "the face was deleted";
}

// The status line's counts are kept between changes of the library, and every change that moves them shows.
TEST_F(MainViewsTest, TheStatusLineCountsFollowTheLibrary)
{
    writeLibrary(3, 2, true);
    start();
    ObjectManager &library = ObjectManager::sharedManager();
    const auto status = [this] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return window->statusText();
    };
    EXPECT_EQ(status(), QStringLiteral("3 photos, 5 unidentified faces, 1 tag"));

    BoxPtr unnamed;
    for (const BoxPtr &box : library.boxes())
        if (!box->isTagged() && !unnamed)
            unnamed = box;
    ASSERT_TRUE(unnamed);
    const TagPtr bob = Tag::createWithBoxes({unnamed});
    bob->setName(QStringLiteral("Bob"));
    library.addTagToLibrary(bob);
    EXPECT_EQ(status(), QStringLiteral("3 photos, 4 unidentified faces, 2 tags")) << "a face was named";
    library.undoManager().undo();
    EXPECT_EQ(status(), QStringLiteral("3 photos, 5 unidentified faces, 1 tag")) << "the naming was undone";

    PhotoPtr withoutNames;
    for (const PhotoPtr &photo : library.photos())
        if (std::none_of(photo->boxes().begin(), photo->boxes().end(), [](const BoxPtr &b) { return b->isTagged(); }))
            withoutNames = photo;
    ASSERT_TRUE(withoutNames);
    library.movePhotoToTrash(withoutNames);
    EXPECT_EQ(status(), QStringLiteral("2 photos, 3 unidentified faces, 1 tag")) << "a photo went to the trash";
}

// A library whose thumbnail files are gone (an old library, a copied one) gets them back in the background
// once it is open, fast grid images included, while the main thread goes on.
TEST_F(MainViewsTest, ThumbnailsMissingFromTheLibraryAreMadeAgain)
{
    LibraryPictureServices::install();
    const auto plainServices = qScopeGuard([] { PictureServices::install(nullptr); });
    const QDir thumbs(libraryDir + QStringLiteral("/Photo/Thumb"));
    QDir().mkpath(thumbs.path());
    writeLibrary(3);
    const QStringList made = thumbs.entryList(QDir::Files);
    ASSERT_EQ(made.size(), 3);
    for (const QString &name : made)
        ASSERT_TRUE(QFile::remove(thumbs.filePath(name)));
    QFile::remove(packageFile(QStringLiteral("FastPhotoGridThumbnails.data")));

    start();
    EXPECT_EQ(photoGrid()->photoCount(), 3);
    ObjectManager &library = ObjectManager::sharedManager();
    // The thumbnails are looked for and made in the background: waited for until they are there.
    const auto allMade = [&] {
        return thumbs.entryList(QDir::Files) == made
            && std::all_of(library.photos().begin(), library.photos().end(), [&library](const PhotoPtr &photo) {
                   return library.fastPhotoGridThumbnails()->containsDataForKey(photo->objectId());
               });
    };
    for (int i = 0; i < 2000 && !allMade(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(thumbs.entryList(QDir::Files), made);
    for (const PhotoPtr &photo : library.photos())
        EXPECT_TRUE(library.fastPhotoGridThumbnails()->containsDataForKey(photo->objectId()));
}

TEST_F(MainViewsTest, ASinglePhotoWhosePictureIsMissingOffersOnlyTheWayBack)
{
    writeLibrary(2);
    start();
    controller->grids()->showPhotoSingleImageView();
    const PhotoPtr shown = controller->singleViewPhoto();
    ASSERT_TRUE(shown);
    EXPECT_EQ(window->gridPlaces().breadCrumbView->currentState(), 1);
    // The bar names the photo by its caption, else by its file's name.
    EXPECT_EQ(controller->singlePhotoName(), shown->caption());
    const QString fileName = QFileInfo(shown->lastKnownImageFileName()).completeBaseName();
    shown->setCaption(QString());
    EXPECT_EQ(controller->singlePhotoName(), fileName);

    ASSERT_TRUE(QFile::remove(shown->imagePath()));
    controller->orientBreadCrumbView();
    EXPECT_EQ(window->gridPlaces().breadCrumbView->currentState(), 5);
    EXPECT_TRUE(window->gridPlaces().breadCrumbView->showButtons()) << "the photo's name still shows";
    for (const platform::View *control : window->gridPlaces().breadCrumbView->subviews())
        EXPECT_TRUE(control->isHidden());
}

TEST_F(MainViewsTest, TheBarsButtonsFollowWhatTheViewListsAndSelects)
{
    writeLibrary(2, 1);
    start();
    ObjectManager &library = ObjectManager::sharedManager();
    const auto shownControls = [this] {
        int shown = 0;
        for (const platform::View *control : window->gridPlaces().breadCrumbView->subviews())
            shown += control->isHidden() ? 0 : 1;
        return shown;
    };
    ASSERT_EQ(shownControls(), 7);

    // In the face grid the trash button applies once faces are selected.
    controller->showBoxGridView();
    EXPECT_FALSE(button(QStringLiteral("breadCrumb.trash"))->isEnabled());
    library.selectBox(*library.boxes().begin());
    EXPECT_TRUE(button(QStringLiteral("breadCrumb.trash"))->isEnabled());
    controller->showPhotoGridView();

    // A search that finds nothing leaves nothing to act on; clearing it brings the buttons back.
    controller->setSearchString(QStringLiteral("nothing of the kind"));
    EXPECT_EQ(shownControls(), 0);
    controller->clearSearch();
    EXPECT_EQ(shownControls(), 7);

    // Photos that arrive later, as an import brings them into an empty grid, bring the buttons with them.
    library.movePhotosToTrash(library.photos().allObjects());
    QCoreApplication::processEvents();
    EXPECT_EQ(shownControls(), 0);
    addPhoto(QStringLiteral("p9"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownControls(), 7);
}
