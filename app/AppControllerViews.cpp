// Which main view shows: the window's part in the view switch (MainViewSwitch owns which view is in front), the
// breadcrumb bar, the status line and the selection.
#include "AppController.h"

#include "FaceDetectionDriver.h"
#include "FileDropImport.h"
#include "HintWindows.h"
#include "LibraryCounts.h"
#include "MainGrids.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "MissingThumbnails.h"
#include "ShellGridsHost.h"
#include "SinglePhotoViews.h"
#include "StatusText.h"
#include "WorkerActivity.h"

#include <Application.h>
#include <Box.h>
#include <DisplayFade.h>
#include <Image.h>
#include <KXDataDictionary.h>
#include <KXFilmstrip.h>
#include <KXPhotoView.h>
#include <KXScrollView.h>
#include <KXScroller.h>
#include <KXViewShadow.h>
#include <MUPhotoView.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <Tag.h>
#include <TextField.h>
#include <UserDefaults.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// Faces that carry a name, for the guide's hints.
int namedFaceCount()
{
    int count = 0;
    for (const auto &box : ObjectManager::sharedManager().boxes())
        if (box->isTagged() && !box->trash())
            ++count;
    return count;
}

// Whether a face waits for a name: naming faces one photo at a time is suggested only then.
bool facesWaitForName()
{
    for (const auto &box : ObjectManager::sharedManager().boxes())
        if (!box->isTagged() && !box->trash())
            return true;
    return false;
}

} // namespace

// --- Questions ------------------------------------------------------------------------------------------------

bool AppController::isPhotoView() const
{
    // Like the four questions below, answers false until makeViewSwitch() has run.
    return m_viewSwitch && m_viewSwitch->isPhotoGrid();
}

bool AppController::isBoxView() const
{
    return m_viewSwitch && m_viewSwitch->isFaceGrid();
}

bool AppController::isSingleImageView() const
{
    return m_viewSwitch && m_viewSwitch->isPhotoSingle();
}

bool AppController::isTaggerView() const
{
    return m_viewSwitch && m_viewSwitch->isFaceSingle();
}

bool AppController::isTrashView() const
{
    return m_viewSwitch && m_viewSwitch->isTrash();
}

// The basis of the other selection questions. A single view answers with the one photo it shows,
// the photo grid with its selection, and other views with an empty list.
QList<PhotoPtr> AppController::photosSelected() const
{
    QList<PhotoPtr> photos;
    if (const PhotoPtr shown = singleViewPhoto()) {
        photos.append(shown);
        return photos;
    }
    // The view switch is not tested here: wireGrids() builds the grids on top of it, so where
    // there are grids there is a switch.
    if (!m_window || !m_grids || !m_viewSwitch->isPhotoGrid())
        return photos;
    // The grid hands out plain records; those that are not photos are left out.
    for (const RecordPtr &record : m_grids->selectedItems(MainGrids::Grid::Photos))
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            photos.append(photo);
    return photos;
}

bool AppController::photosAreSelected() const
{
    return !photosSelected().isEmpty();
}

bool AppController::singlePhotoIsSelected() const
{
    return photosSelected().size() == 1;
}

// Drops photos whose picture file is missing, so the result can be empty although something is
// selected.
QList<PhotoPtr> AppController::selectedExistingPhotos() const
{
    QList<PhotoPtr> photos = photosSelected();
    photos.removeIf([](const PhotoPtr &photo) { return !photo->imageExists(); });
    return photos;
}

// Compares each photo with the first: true when all are there or all are missing, false for a mix.
// With nothing selected it is true, and first() is not reached, since all_of() does not call the
// test for an empty list.
bool AppController::allSelectedPhotosEitherExistOrDontExist() const
{
    const QList<PhotoPtr> photos = photosSelected();
    return std::all_of(photos.cbegin(), photos.cend(), [&photos](const PhotoPtr &photo) {
        return photo->cachedImageExists() == photos.first()->cachedImageExists();
    });
}

// Only exactly one photo gives the singular; an empty selection reads "photos".
QString AppController::pluralPhotosStringIfNecessary() const
{
    return photosSelected().size() == 1 ? tr("photo") : tr("photos");
}

// --- Switching ------------------------------------------------------------------------------------------------

void AppController::makeViewSwitch()
{
    using View = MainViewSwitch::View;
    MainWindow::SwitchSteps steps;
    steps.reloadGrids = [this] {
        if (m_grids)
            m_grids->reloadGrids();
    };
    steps.placeBreadCrumb = [this] { orientBreadCrumbView(); };
    steps.followView = [this](View view) {
        updateFaceModeImage();
        // The panel over the visual-search tray closes for the faces and opens for the photos.
        const bool door = view == View::FaceGrid || view == View::FaceSingle;
        // The work runs in a later turn of the event loop, when the controller may be gone; the
        // QPointer is then null and the step does nothing.
        platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this), door] {
            if (self)
                self->setGarageDoorShown(door);
        });
        // The delete button deletes photos in the photo grid and faces in the face views.
        if (m_hintWindows && view != View::PhotoSingle)
            m_hintWindows->setTrashDeleteHint(view == View::PhotoGrid);
    };
    // The view passed in is not needed: the method asks the switch itself.
    steps.preloadThumbnails = [this](View) { preloadThumbnailsForScrollingForActiveGridView(); };
    steps.updateStatusLine = [this] {
        emit isPhotoViewAnnounced();
        updateColumns();
        updateStatusText();
    };
    steps.showGuideFor = [this](View view) { showGuideFor(view); };
    m_window->setSwitchSteps(std::move(steps));
    m_viewSwitch = std::make_unique<MainViewSwitch>(*m_window, defaults());
}

// Shows at most one guide step for the view just entered, with a stored flag for each hint so that
// it comes once.
void AppController::showGuideFor(MainViewSwitch::View view)
{
    // Done even with the guide switched off: whoever has been in this view needs no suggestion to
    // go there, and the face grid's hint below tests the same flag.
    if (view == MainViewSwitch::View::FaceSingle)
        defaults().setBool(true, QStringLiteral("Hand_EncourageSIT"));
    if (!defaults().boolForKey(QStringLiteral("EnableHandHolding")))
        return;
    // showGuideStepOnce() sets the flag but does not ask for it, so the asking is done here.
    const auto once = [this](const char *flag, int step) {
        if (!defaults().boolForKey(QString::fromLatin1(flag)))
            showGuideStepOnce(flag, step);
    };
    const ObjectManager &library = ObjectManager::sharedManager();
    switch (view) {
    case MainViewSwitch::View::PhotoGrid: {
        // Read once, before step 8 can set the flag, so that step 10 waits for a later visit. Step
        // 8 needs at least 5 tags and 20 named faces: with 5 tags and 19 faces nothing shows and
        // the flag stays unset.
        const bool seenPhotoView = defaults().boolForKey(QStringLiteral("Hand_PV"));
        if (!seenPhotoView && library.tags().count() > 4 && namedFaceCount() > 19)
            showGuideStepOnce("Hand_PV", 8);
        else if (seenPhotoView)
            once("Hand_TP", 10);
        break;
    }
    case MainViewSwitch::View::FaceGrid:
        // Here either number is enough: 2 tags and 20 named faces qualify. The cheap tag count
        // comes first and can spare the walk over the faces.
        if ((library.tags().count() > 4 || namedFaceCount() > 19) && facesWaitForName())
            once("Hand_EncourageSIT", 5);
        break;
    case MainViewSwitch::View::PhotoSingle:
        once("Hand_CTBoxes", 9);
        break;
    case MainViewSwitch::View::FaceSingle:
        once("Hand_SIT", 6);
        break;
    default:
        break;
    }
}

// Needs makeViewSwitch() to have run, as the grids keep to its switch.
void AppController::wireGrids(const GridPlaces &places)
{
    m_grids = std::make_unique<MainGrids>(gridsHost(), *m_viewSwitch, places);
    m_welcomeDrop
        = std::make_unique<FileDropImport>([this] { return refusesImport(ImportOrigin::Dropped); },
                                           [this](const QStringList &paths) { importDroppedOnWelcome(paths); });
    // The window gets a plain pointer; m_welcomeDrop owns the target and has to outlast its use
    // there.
    m_window->setLibrarySetupDropTarget(m_welcomeDrop.get());
    m_grids->reloadGrids();
}

// The setting is written first, so that it already stands when the import begins.
void AppController::importDroppedOnWelcome(const QStringList &paths)
{
    defaults().setBool(true, QStringLiteral("KXManaged"));
    importPaths(paths, ImportOrigin::Dropped);
}

// Marks the step as seen and shows it without asking whether it was seen before; that is the
// caller's part.
void AppController::showGuideStepOnce(const char *flag, int step)
{
    const QString key = QString::fromLatin1(flag);
    defaults().setBool(true, key);
    m_services.preferences->showGuideStep(step);
}

void AppController::showPhotoGridView()
{
    m_viewSwitch->enter(MainViewSwitch::View::PhotoGrid);
}

// Finds the photos by object, not by content, and replaces the grid's selection. With A, B, C, D
// in the grid and D and B wanted, the indexes are 1 and 3. Photos that a search hides are passed
// over, and an empty list clears the selection.
void AppController::selectPhotosInPhotoGrid(const QList<std::shared_ptr<Photo>> &photos)
{
    if (!m_grids)
        return;
    // The switch comes before the items are read, so that the indexes fit the grid as it then
    // stands.
    if (m_viewSwitch->storedView() != MainViewSwitch::View::PhotoGrid)
        showPhotoGridView();
    QSet<const Record *> wanted;
    for (const PhotoPtr &photo : photos)
        wanted.insert(photo.get());
    IndexSet indexes;
    const MUPhotoView::Items items = m_grids->photoGridItems();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (wanted.contains(items.at(i).get()))
            indexes.append(i);
    m_grids->setPhotoGridSelection(indexes);
}

void AppController::showBoxGridView()
{
    m_viewSwitch->enter(MainViewSwitch::View::FaceGrid);
}

void AppController::showPhotoSingleImageView()
{
    m_viewSwitch->enter(MainViewSwitch::View::PhotoSingle);
}

void AppController::showBoxSingleImageView()
{
    m_viewSwitch->enter(MainViewSwitch::View::FaceSingle);
}

void AppController::toggleTrashMode()
{
    m_viewSwitch->toggleTrash();
}

void AppController::switchMainView(std::optional<MainViewSwitch::View> fromSingle)
{
    m_viewSwitch->restore(fromSingle);
}

// --- Window state ---------------------------------------------------------------------------------------------

void AppController::orientBreadCrumbView()
{
    if (!m_window)
        return;
    const PhotoPtr shown = singleViewPhoto();
    m_window->placeBreadCrumbFor(m_viewSwitch->currentView(), shown && !shown->imageExists());
}

// Null unless a single view is in front, even if the single views still hold a photo from before.
PhotoPtr AppController::singleViewPhoto() const
{
    SinglePhotoViews *views = m_grids ? m_grids->singlePhotoViews() : nullptr;
    return views && m_viewSwitch->isAnySingle() ? views->shownPhoto() : nullptr;
}

bool AppController::activeViewHasContent() const
{
    if (!m_window || !m_grids)
        return false;
    // The photo grid and the single photo list the searched photos, the face grid the faces waiting for a
    // name, the tagger every face its strip holds.
    if (m_viewSwitch->isPhotoMode())
        return !m_grids->items(MainGrids::Grid::Photos).isEmpty();
    if (m_viewSwitch->isFaceGrid())
        return !m_grids->items(MainGrids::Grid::Faces).isEmpty();
    if (m_viewSwitch->isFaceSingle())
        return m_grids->taggerStripListsSomething();
    return false;
}

// What the button needs depends on the view: a selection in the photo grid, faces in the face grid
// whose photos are alike in existing or not, and in a single view no selected faces. In the trash
// it is off. The view switch must exist.
bool AppController::trashButtonEnabled() const
{
    const ObjectManager &library = ObjectManager::sharedManager();
    if (m_viewSwitch->isPhotoGrid())
        return m_window && m_grids && !m_grids->selectedItems(MainGrids::Grid::Photos).isEmpty();
    if (m_viewSwitch->isFaceGrid())
        return !library.selectedBoxesOfExistingPhotos().isEmpty()
            && library.allSelectedBoxesHavePhotosThatEitherExistOrDontExist();
    // In a single view the button deletes the photo, unless faces on it are selected.
    return m_viewSwitch->isAnySingle() && library.selectedBoxesOfExistingPhotos().isEmpty();
}

bool AppController::rotateButtonEnabled() const
{
    return !photosSelected().isEmpty() && allSelectedPhotosExist();
}

// The caption goes before the file name, which loses only its last suffix: "lake.1.jpg" reads
// "lake.1".
QString AppController::singlePhotoName() const
{
    const PhotoPtr photo = singleViewPhoto();
    if (!photo)
        return {};
    if (!photo->caption().isEmpty())
        return photo->caption();
    return QFileInfo(photo->lastKnownImageFileName()).completeBaseName();
}

void AppController::setGarageDoorShown(bool shown)
{
    // Each view change calls this, so going from the face grid to the single face view asks for
    // true twice; only the first call moves the panel. The state is kept even without a window.
    if (shown == m_garageDoorShown)
        return;
    m_garageDoorShown = shown;
    if (m_window)
        m_window->moveGarageDoor(shown);
}

void AppController::setupToolTips()
{
    m_hintWindows = std::make_unique<HintWindows>(m_window);
    m_hintWindows->setUp();
}

void AppController::setHeaderShadowsShown(bool shown)
{
    if (!m_window)
        return;
    // Made on the first call and kept, so later calls only show or hide them.
    if (m_headerShadows.empty()) {
        // Over the left column, the window's left end, over the right column, the window's right end.
        const QList<platform::View *> places = m_window->headerShadowPlaces();
        // Paired with the places by position: headerShadowPlaces() may give at most four, in this
        // order.
        const char *images[] = {"tiny_sliver", "tiny_left", "tiny_sliver", "tiny_right"};
        for (int i = 0; i < places.size(); ++i)
            m_headerShadows.push_back(std::make_unique<KXViewShadow>(
                true, places[i], platform::Image::imageNamed(QString::fromLatin1(images[i])).toQImage()));
    }
    // The shadows are translucent windows: an X display without a compositor shows them solid black, so there
    // the header goes without them.
    const bool opaqueWindowsOnly
        = QGuiApplication::platformName() == QLatin1String("xcb") && !platform::DisplayFade::compositorRuns();
    for (const auto &shadow : m_headerShadows) {
        if (shown && !opaqueWindowsOnly)
            shadow->show();
        else
            shadow->hide();
    }
}

void AppController::updateColumns()
{
    // The left column lays itself out again for the active view whenever its frame is set.
    if (m_window)
        m_window->layOutColumns();
}

void AppController::updateStatusText()
{
    if (!m_window)
        return;
    // setSearchString() holds the line while it filters. The wish is noted in m_statusTextDue, and
    // its guard calls this again once the count is back at 0.
    if (m_statusTextHeld > 0) {
        m_statusTextDue = true;
        return;
    }
    const ObjectManager &library = ObjectManager::sharedManager();
    StatusText::Counts counts;
    if (m_grids)
        counts.shownPhotos = int(m_grids->photoGridCount());
    const LibraryCounts::Counts kept = libraryCounts().current();
    counts.libraryPhotos = kept.photos;
    counts.importing = m_workerActivity->importing();
    counts.untaggedFaces = kept.untaggedFaces;
    // Tags in the trash count in neither number, and without a filter both are equal. Of 10 tags
    // with 2 in the trash and a filter matching 3 of the rest, 8 are in the library and 3 shown.
    for (const TagPtr &tag : library.tags()) {
        if (tag->trash())
            continue;
        ++counts.libraryTags;
        if (!m_tagFilter || m_tagFilter->matches(*tag))
            ++counts.shownTags;
    }
    m_window->setStatusText(StatusText::text(counts));
    emit statusTextUpdated();
}

void AppController::updateFaceModeImage()
{
    if (!m_window)
        return;
    // The window gets a function rather than a value, so it can ask again as faces get names. The
    // QPointer covers a question that comes after the controller has gone.
    m_window->showFaceMode([self = QPointer<AppController>(this)] {
        using FaceMode = MainWindow::FaceMode;
        if (!self)
            return FaceMode::NoFaceWaits;
        // Showing faces goes before pulsing: nobody has to be called to a view that is already
        // open.
        if (self->m_viewSwitch && self->m_viewSwitch->isFaceMode())
            return FaceMode::FacesShown;
        return self->untaggedFaceCount() > 0 ? FaceMode::Pulsing : FaceMode::NoFaceWaits;
    });
}

// Without a window or grids, shown is empty and the photos go out in the library's own order.
// Otherwise, with A, B, C, D in the library and a search showing C and A, the order is C, A, B, D.
void AppController::makeMissingThumbnails()
{
    // The photos in the grid's order, so that those the user sees first come first.
    QList<PhotoPtr> photos;
    QSet<const Photo *> listed;
    const ObjectManager &library = ObjectManager::sharedManager();
    const MUPhotoView::Items shown
        = m_window && m_grids ? m_grids->items(MainGrids::Grid::Photos) : MUPhotoView::Items();
    // A grid that shows every photo of the library (no search, none in the trash) is the whole list: it is
    // handed over as it is, and the worker reads it.
    if (m_window && m_grids && !m_photoFilter && shown.size() == library.photos().count()) {
        m_missingThumbnails->start(shown);
        return;
    }
    for (const RecordPtr &record : shown)
        if (auto photo = std::dynamic_pointer_cast<Photo>(record)) {
            photos.append(photo);
            // Remembers what the grid gave, so that the walk over the library adds only the rest.
            listed.insert(photo.get());
        }
    for (const PhotoPtr &photo : library.photos())
        if (!listed.contains(photo.get()))
            photos.append(photo); // those a search hides
    m_missingThumbnails->start(photos);
}

// Wakes the main thread's event loop from whichever thread calls: wakeUp() is thread-safe in Qt.
// Without a dispatcher there is nothing to wake.
void AppController::breakEventLoop()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
        dispatcher->wakeUp();
}

void AppController::preloadThumbnailsForScrollingForActiveGridView()
{
    // The stores are the library's: while it is being read they are not there to ask.
    if (!m_mayWriteLibrary)
        return;
    ObjectManager &library = ObjectManager::sharedManager();
    std::shared_ptr<KXDataDictionary> store;
    // Only the two grids have a store to preload; in other views store stays null and nothing
    // happens.
    if (m_viewSwitch->isPhotoGrid())
        store = library.fastPhotoGridThumbnails();
    else if (m_viewSwitch->isFaceGrid())
        store = library.fastBoxGridThumbnails();
    if (store)
        store->persistentStorePreloadDataInBackground(true);
}

void AppController::filmstripStep(bool forward)
{
    if (m_grids && m_grids->singlePhotoViews())
        m_grids->singlePhotoViews()->filmstripStep(forward);
}

void AppController::deletePhoto()
{
    if (m_grids && m_grids->singlePhotoViews())
        m_grids->singlePhotoViews()->deletePhoto();
}

void AppController::deleteBackward()
{
    // The cast gives null when the view in front is not a KXPhotoView, and the key press then does
    // nothing.
    if (auto *grid = qobject_cast<KXPhotoView *>(m_viewSwitch->storedViewObject()))
        grid->deleteBackward();
}

void AppController::filmstripWindowDidResize()
{
    if (m_grids && m_grids->singlePhotoViews())
        m_grids->singlePhotoViews()->windowDidResize();
}

// --- The library's hooks into the views

void AppController::setNeedsDisplayForPhoto(const std::shared_ptr<Photo> &photo)
{
    // Works from any thread. The caller waits until the main thread is done, which is what allows
    // photo to be captured by reference; so it must not hold a lock that the main thread needs.
    platform::MainThread::performAndWait([this, &photo] {
        if (m_grids)
            m_grids->setNeedsDisplayForPhoto(photo);
    });
}

void AppController::bookmarkCurrent(Grid grid)
{
    if (!platform::MainThread::isMainThread())
        return; // the grids belong to the main thread: the bookmark taken last stands
    if (!m_grids)
        return;
    const std::shared_ptr<Record> record = m_grids->takeBookmark(MainGrids::gridOf(grid));
    // The lock guards only the slot and is taken after the grid has answered, so other threads are
    // not kept waiting on the view.
    QMutexLocker locker(&m_bookmarkLock);
    m_bookmarks[int(grid)] = record;
}

// The slot does not keep its record alive: null comes back when none was set or the record has
// since gone.
std::shared_ptr<Record> AppController::bookmark(Grid grid) const
{
    QMutexLocker locker(&m_bookmarkLock);
    return m_bookmarks[int(grid)].lock();
}

void AppController::setBookmark(Grid grid, const std::shared_ptr<Record> &record)
{
    QMutexLocker locker(&m_bookmarkLock);
    m_bookmarks[int(grid)] = record;
}

// Works in two steps: the grids get their records now and scroll to them in the next turn of the
// event loop. A bookmark that is empty or whose record has gone is not handed over, so that grid
// keeps the one it has.
void AppController::restoreBookmarks()
{
    if (!m_grids)
        return;
    for (const Grid grid : {Grid::Photo, Grid::Box, Grid::Tag})
        if (const std::shared_ptr<Record> record = bookmark(grid))
            m_grids->setBookmark(MainGrids::gridOf(grid), record);
    platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
        // Both are tested again, as the controller or its grids may have gone by then.
        if (self && self->m_grids)
            for (const Grid grid : {Grid::Photo, Grid::Box, Grid::Tag})
                self->m_grids->returnToBookmark(MainGrids::gridOf(grid));
    });
}

// Only the photo grid and the face grid scroll; in the single views and the trash nothing happens.
void AppController::temporarilyScrollVisibleGrid()
{
    if (!m_grids)
        return;
    if (m_viewSwitch->isPhotoGrid())
        m_grids->temporarilyScroll(MainGrids::Grid::Photos);
    else if (m_viewSwitch->isFaceGrid())
        m_grids->temporarilyScroll(MainGrids::Grid::Faces);
}
