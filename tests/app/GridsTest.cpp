// The main window's grids: what each lists of the library, how they follow its changes, and what the
// grids learn of the program through their hooks.
#include "ShellFixture.h"

#include "MainViewSwitch.h"

#include "FullScreenPresentationService.h"
#include "MainGrids.h"
#include "MainTabView.h"
#include "MenuCommands.h"
#include "SinglePhotoViews.h"

#include <BoxView.h>
#include <KXScrollView.h>
#include <PhotoView.h>
#include <TagView.h>
#include <TagViewDelegate.h>
#include <TrashView.h>
#include <ViewsShellHooks.h>

#include <QCoreApplication>
#include <QKeyEvent>

class GridsTest : public ShellFixture
{
public:
    qsizetype listed(platform::View *grid) const { return static_cast<MUPhotoView *>(grid)->photoCount(); }
};

TEST_F(GridsTest, TheGridsListTheLibraryAndFollowItsChanges)
{
    // Three photos with a face each; the first face has a name, so two wait for one.
    writeLibrary(3, 1, true);
    start();
    ASSERT_EQ(controller->startOutcome(), AppController::StartOutcome::RestoredView);
    ASSERT_NE(qobject_cast<PhotoView *>(window->gridPlaces().photoView), nullptr);
    ASSERT_NE(qobject_cast<BoxView *>(window->gridPlaces().boxView), nullptr);
    ASSERT_NE(qobject_cast<TrashView *>(window->gridPlaces().trashView), nullptr);
    EXPECT_EQ(listed(window->gridPlaces().photoView), 3);
    EXPECT_EQ(listed(window->gridPlaces().boxView), 2);
    EXPECT_EQ(listed(window->gridPlaces().trashView), 0);
    // The grids sit in their scroll views as wide as the clip view.
    EXPECT_EQ(window->gridPlaces().photoScrollView->documentView(), window->gridPlaces().photoView);
    EXPECT_GT(window->gridPlaces().photoView->frame().width(), 0.0);

    ObjectManager &library = ObjectManager::sharedManager();
    const PhotoPtr trashed = *library.photos().begin();
    library.movePhotoToTrash(trashed);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(window->gridPlaces().photoView), 2);
    EXPECT_EQ(listed(window->gridPlaces().trashView), 1);
    library.removePhotoFromTrash(trashed);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(window->gridPlaces().photoView), 3);
    EXPECT_EQ(listed(window->gridPlaces().trashView), 0);
}

// Keys typed faster than the program follows them arrive together, ahead of the grid's reload after a delete:
// the arrow after Delete picks the next photo in the grid as it is now, and the reload, when its turn comes,
// leaves that selection for Space to open.
TEST_F(GridsTest, KeysTypedAheadOfTheReloadAfterADeleteActOnTheGridAsItIsNow)
{
    writeLibrary(3);
    start();
    window->show();
    auto *photos = static_cast<PhotoView *>(window->gridPlaces().photoView);
    ASSERT_TRUE(window->makeFirstResponder(photos));
    const MUPhotoView::Items before = photos->photosArray();
    ASSERT_EQ(before.size(), 3);
    const auto press = [&](Qt::Key key, const QString &text = QString()) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(photos, &event);
    };
    // One burst, with no turn of the event loop in between; then the loop turns before Space comes.
    press(Qt::Key_Right);
    press(Qt::Key_Delete, QString(QChar(0x7f)));
    press(Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ(photos->photosArray(), (MUPhotoView::Items {before[1], before[2]}));
    EXPECT_EQ(photos->selectionIndexes(), IndexSet {0});
    press(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(MainViewSwitch::nameOf(controller->viewSwitch().storedView()), QStringLiteral("Photo Single"));
    EXPECT_EQ(controller->grids()->singlePhotoViews()->shownPhoto(), before[1]);
    EXPECT_EQ(ObjectManager::sharedManager().trash().count(), 1);
}

// A photo rated in a grid sorted by rating moves to its place, still selected; in a search by rating it leaves
// the grid when its rating no longer matches.
TEST_F(GridsTest, ARatedPhotoMovesToItsPlaceInAGridSortedOrSearchedByRating)
{
    setDefault(QStringLiteral("KXCurrentPhotoSort"), QStringLiteral("Rating"));
    setDefault(QStringLiteral("KXCurrentPhotoSortOrder"), QStringLiteral("Descending"));
    writeLibrary(3);
    start();
    auto *photos = static_cast<PhotoView *>(window->gridPlaces().photoView);
    const MUPhotoView::Items before = photos->photosArray();
    ASSERT_EQ(before.size(), 3);
    MenuCommands &commands = *controller->menuCommands();

    photos->setSelectionIndexes({2});
    commands.menuItemSetRating(2);
    EXPECT_EQ(photos->photosArray(), (MUPhotoView::Items {before[2], before[0], before[1]}));
    EXPECT_EQ(photos->selectionIndexes(), IndexSet {0});
    commands.menuItemSetRating(0);
    EXPECT_EQ(photos->photosArray(), before);
    EXPECT_EQ(photos->selectionIndexes(), IndexSet {2});

    photos->setSelectionIndexes({0, 1});
    commands.menuItemSetRating(1);
    controller->setSearchString(QStringLiteral(">= 1"));
    ASSERT_EQ(photos->photosArray(), (MUPhotoView::Items {before[0], before[1]}));
    photos->setSelectionIndexes({1});
    commands.menuItemSetRating(0);
    EXPECT_EQ(photos->photosArray(), MUPhotoView::Items {before[0]});
}

TEST_F(GridsTest, HooksAnswerTheActiveGridAndTheSelections)
{
    writeLibrary(3, 1);
    start();
    MainGrids &hooks = *controller->grids();
    EXPECT_EQ(hooks.currentView(), window->gridPlaces().photoView);
    controller->toggleTrashMode();
    EXPECT_EQ(hooks.currentView(), window->gridPlaces().trashView);
    controller->toggleTrashMode();
    EXPECT_EQ(hooks.currentView(), window->gridPlaces().photoView);

    auto *photos = static_cast<PhotoView *>(window->gridPlaces().photoView);
    EXPECT_FALSE(hooks.photosAreSelected());
    photos->setSelectionIndexes({1});
    EXPECT_TRUE(hooks.photosAreSelected());
    EXPECT_TRUE(hooks.singlePhotoIsSelected());
    photos->setSelectionIndexes({0, 2});
    EXPECT_FALSE(hooks.singlePhotoIsSelected());

    EXPECT_FALSE(hooks.boxesAreSelected());
    const BoxPtr box = *ObjectManager::sharedManager().boxes().begin();
    ObjectManager::sharedManager().selectBox(box);
    EXPECT_TRUE(hooks.boxesAreSelected());
    EXPECT_TRUE(hooks.singleBoxIsSelected());
    EXPECT_EQ(hooks.boxesSelected(), QList<BoxPtr> {box});

    // Gone with the controller: the grids fall back to answering "no".
    controller.reset();
    EXPECT_EQ(ViewsShellHooks::current().currentView(), nullptr);
}

TEST_F(GridsTest, NamedFacesLeaveTheFaceGridAndUndoBringsThemBackInPlace)
{
    // Four photos with two faces each; the first face is Anna's, seven wait for a name.
    writeLibrary(4, 2, true);
    start();
    auto *faces = static_cast<MUPhotoView *>(window->gridPlaces().boxView);
    const MUPhotoView::Items waiting = faces->photosArray();
    ASSERT_EQ(waiting.size(), 7);
    ObjectManager &library = ObjectManager::sharedManager();
    const TagPtr anna = library.tagForName(QStringLiteral("Anna"));
    ASSERT_TRUE(anna);

    library.selectBoxes({std::static_pointer_cast<Box>(waiting[1]), std::static_pointer_cast<Box>(waiting[4])});
    library.undoManager().beginUndoGrouping();
    controller->grids()->tagViewDelegate()->processSelectedBoxesForTag(anna);
    library.undoManager().endUndoGrouping();
    QCoreApplication::processEvents();
    EXPECT_EQ(faces->photosArray(), (MUPhotoView::Items {waiting[0], waiting[2], waiting[3], waiting[5], waiting[6]}));
    EXPECT_EQ(anna->boxCount(), 3);

    library.undoManager().undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(faces->photosArray(), waiting);

    // A change of anything else in between lists the whole library again.
    library.selectBoxes({std::static_pointer_cast<Box>(waiting[0])});
    controller->grids()->tagViewDelegate()->processSelectedBoxesForTag(anna);
    const PhotoPtr trashed = *library.photos().begin();
    library.movePhotoToTrash(trashed);
    QCoreApplication::processEvents();
    for (const RecordPtr &face : faces->photosArray())
        EXPECT_TRUE(BoxView::isWaitingForName(std::static_pointer_cast<Box>(face)));
    EXPECT_FALSE(faces->photosArray().contains(waiting[0]));
}

TEST_F(GridsTest, TheFullScreenBrowserOpensOnTheSingleViewsPhotoAndStrip)
{
    writeLibrary(3, 1);
    start();
    FullScreenPresentationService presentation(controller.get());
    auto *photos = static_cast<MUPhotoView *>(window->gridPlaces().photoView);
    photos->setSelectionIndexes({1});
    controller->grids()->showPhotoSingleImageView();
    ASSERT_EQ(presentation.shownView(), FullScreenShell::ShownView::SinglePhoto);
    const MUPhotoView::Items listed = photos->photosArray();
    EXPECT_EQ(presentation.singleViewPhoto(), listed[1]);
    EXPECT_EQ(presentation.filmstripIndex(), 1);
    const QList<PhotoPtr> strip = presentation.filmstripPhotos();
    EXPECT_EQ(MUPhotoView::Items(strip.cbegin(), strip.cend()), listed);
}
