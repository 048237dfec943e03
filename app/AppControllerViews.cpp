// Which main view shows. The view is named in the defaults under "KXCurrentActiveView"; every question
// about the view reads that name, and the tabs, the breadcrumb bar and the status line follow it.
#include "AppController.h"

#include "BreadCrumbPlacement.h"
#include "FaceDetectionDriver.h"
#include "HintWindows.h"
#include "LibraryCounts.h"
#include "LibraryLoadingIndicator.h"
#include "MainGrids.h"
#include "MainTabView.h"
#include "MainWindow.h"
#include "MissingThumbnails.h"
#include "SinglePhotoViews.h"
#include "StatusText.h"

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <DisplayFade.h>
#include <Image.h>
#include <KXAnimation.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXDataDictionary.h>
#include <KXFilmstrip.h>
#include <KXGarageDoorBackgroundView.h>
#include <KXLeftColumn.h>
#include <KXPhotoView.h>
#include <KXRulerView.h>
#include <KXScrollView.h>
#include <KXSlider.h>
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
#include <QSet>

#include <algorithm>

namespace {

const QString CurrentActiveViewKey = QStringLiteral("KXCurrentActiveView");
const QString ActivePhotoViewKey = QStringLiteral("KXCurrentActivePhotoView");
const QString ActiveTaggerViewKey = QStringLiteral("KXCurrentActiveTaggerView");
const QString PhotoGrid = QStringLiteral("Photo Grid");
const QString BoxGrid = QStringLiteral("Box Grid");
const QString PhotoSingle = QStringLiteral("Photo Single");
const QString BoxSingle = QStringLiteral("Box Single");
const QString Trash = QStringLiteral("Trash");

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

MUPhotoView *gridOf(platform::View *view)
{
    return qobject_cast<MUPhotoView *>(view);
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

} // namespace

// --- Questions ------------------------------------------------------------------------------------------------

QString AppController::activeViewName() const
{
    return defaults().stringForKey(CurrentActiveViewKey);
}

AppController::ActiveView AppController::activeView() const
{
    const QString view = activeViewName();
    if (view == PhotoGrid)
        return ActiveView::PhotoGrid;
    if (view == BoxGrid)
        return ActiveView::BoxGrid;
    if (view == PhotoSingle)
        return ActiveView::SinglePhoto;
    if (view == BoxSingle)
        return ActiveView::Tagger;
    return ActiveView::Other;
}

platform::View *AppController::currentView() const
{
    if (!m_window)
        return nullptr;
    const QString view = activeViewName();
    if (view == PhotoGrid)
        return m_window->photoView;
    if (view == BoxGrid)
        return m_window->boxView;
    if (view == PhotoSingle)
        return m_window->photoSinglePhotoView;
    if (view == BoxSingle)
        return m_window->boxSinglePhotoView;
    return m_window->trashView;
}

bool AppController::isPhotoView() const
{
    const int tab = m_window ? m_window->mainTabView->indexOfSelectedTabViewItem() : -1;
    return activeViewName() == PhotoGrid && tab != MainWindow::LoadingTab && tab != MainWindow::LibrarySetupTab;
}

bool AppController::isBoxView() const
{
    return activeViewName() == BoxGrid;
}

bool AppController::isSingleImageView() const
{
    return activeViewName() == PhotoSingle;
}

bool AppController::isTaggerView() const
{
    return activeViewName() == BoxSingle;
}

bool AppController::isTrashView() const
{
    return activeViewName() == Trash;
}

QList<PhotoPtr> AppController::photosSelected() const
{
    QList<PhotoPtr> photos;
    if (const PhotoPtr shown = singleViewPhoto()) {
        photos.append(shown);
        return photos;
    }
    MUPhotoView *grid = m_window ? gridOf(m_window->photoView) : nullptr;
    if (!grid || !isPhotoView())
        return photos;
    for (const RecordPtr &record : grid->selectedPhotos())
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

QList<PhotoPtr> AppController::selectedExistingPhotos() const
{
    QList<PhotoPtr> photos = photosSelected();
    photos.removeIf([](const PhotoPtr &photo) { return !photo->imageExists(); });
    return photos;
}

bool AppController::allSelectedPhotosEitherExistOrDontExist() const
{
    const QList<PhotoPtr> photos = photosSelected();
    return std::all_of(photos.cbegin(), photos.cend(), [&photos](const PhotoPtr &photo) {
        return photo->cachedImageExists() == photos.first()->cachedImageExists();
    });
}

QString AppController::pluralPhotosStringIfNecessary() const
{
    return photosSelected().size() == 1 ? tr("photo") : tr("photos");
}

// --- Switching ------------------------------------------------------------------------------------------------

void AppController::selectMainTab(int tab)
{
    if (!m_window)
        return;
    m_window->mainTabView->selectTabViewItemAtIndex(tab);
    // The loading and setup tabs cover the grids: the breadcrumb bar has nothing to say over them.
    if (tab == MainWindow::LoadingTab || tab == MainWindow::LibrarySetupTab)
        orientBreadCrumbView();
}

void AppController::wireGrids()
{
    m_viewsHooks = std::make_unique<MainGrids>(this);
    m_viewsHooks->reloadGrids();
}

bool AppController::enterView(const QString &name, int tab, platform::View *firstResponder)
{
    if (m_window->mainTabView->indexOfSelectedTabViewItem() == tab)
        return false;
    if (name == BoxGrid) {
        if (MUPhotoView *grid = gridOf(m_window->boxView))
            grid->selectNone();
    } else {
        ObjectManager::sharedManager().clearSelectedBoxes();
    }
    selectMainTab(tab);
    orientBreadCrumbView();
    if (firstResponder)
        m_window->makeFirstResponder(firstResponder);
    m_faceDetectionDriver->updateFaceModeImage();
    // The panel over the visual-search tray closes for the faces and opens for the photos.
    const bool door = name == BoxGrid || name == BoxSingle;
    platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this), door] {
        if (self)
            self->setGarageDoorShown(door);
    });
    // The delete button deletes photos in the photo grid and faces in the face views.
    if (m_hintWindows && name != PhotoSingle)
        m_hintWindows->setTrashDeleteHint(name == PhotoGrid);
    return true;
}

void AppController::switchEnding()
{
    if (m_window)
        m_window->libraryProgress->stopAnimation();
    emit isPhotoViewAnnounced();
    updateColumns();
    updateStatusText();
}

void AppController::showGuideStepOnce(const char *flag, int step)
{
    const QString key = QString::fromLatin1(flag);
    defaults().setBool(true, key);
    m_services.preferences->showGuideStep(step);
}

void AppController::showPhotoGridView()
{
    defaults().setObject(PhotoGrid, CurrentActiveViewKey);
    defaults().setObject(PhotoGrid, ActivePhotoViewKey);
    m_window->sliderTabView->setHidden(false);
    m_window->photoSlider->setHidden(false);
    m_window->faceSlider->setHidden(true);
    enterView(PhotoGrid, MainWindow::PhotoGridTab, m_window->photoView);
    switchEnding();
    preloadThumbnailsForScrollingForActiveGridView();
    if (!defaults().boolForKey(QStringLiteral("EnableHandHolding")))
        return;
    const bool seenPhotoView = defaults().boolForKey(QStringLiteral("Hand_PV"));
    if (!seenPhotoView && ObjectManager::sharedManager().tags().count() > 4 && namedFaceCount() > 19)
        showGuideStepOnce("Hand_PV", 8);
    else if (seenPhotoView && !defaults().boolForKey(QStringLiteral("Hand_TP")))
        showGuideStepOnce("Hand_TP", 10);
}

void AppController::showBoxGridView()
{
    defaults().setObject(BoxGrid, CurrentActiveViewKey);
    defaults().setObject(BoxGrid, ActiveTaggerViewKey);
    m_window->sliderTabView->setHidden(false);
    m_window->photoSlider->setHidden(true);
    m_window->faceSlider->setHidden(false);
    enterView(BoxGrid, MainWindow::BoxGridTab, m_window->boxView);
    switchEnding();
    preloadThumbnailsForScrollingForActiveGridView();
    if (defaults().boolForKey(QStringLiteral("EnableHandHolding"))
        && !defaults().boolForKey(QStringLiteral("Hand_EncourageSIT"))
        && (ObjectManager::sharedManager().tags().count() > 4 || namedFaceCount() > 19))
        showGuideStepOnce("Hand_EncourageSIT", 5);
}

void AppController::showPhotoSingleImageView()
{
    defaults().setObject(PhotoSingle, CurrentActiveViewKey);
    defaults().setObject(PhotoSingle, ActivePhotoViewKey);
    m_window->sliderTabView->setHidden(true);
    enterView(PhotoSingle, MainWindow::SinglePhotoTab, m_window->photoSinglePhotoView);
    switchEnding();
    if (defaults().boolForKey(QStringLiteral("EnableHandHolding"))
        && !defaults().boolForKey(QStringLiteral("Hand_CTBoxes")))
        showGuideStepOnce("Hand_CTBoxes", 9);
}

void AppController::showBoxSingleImageView()
{
    defaults().setObject(BoxSingle, CurrentActiveViewKey);
    defaults().setObject(BoxSingle, ActiveTaggerViewKey);
    m_window->sliderTabView->setHidden(true);
    if (MUPhotoView *grid = gridOf(m_window->boxView))
        grid->setSelectionIndexes({});
    enterView(BoxSingle, MainWindow::TaggerTab, m_window->boxSinglePhotoView);
    switchEnding();
    defaults().setBool(true, QStringLiteral("Hand_EncourageSIT"));
    if (defaults().boolForKey(QStringLiteral("EnableHandHolding"))
        && !defaults().boolForKey(QStringLiteral("Hand_SIT")))
        showGuideStepOnce("Hand_SIT", 6);
}

void AppController::toggleTrashMode()
{
    // The trash counts as shown only when its tab is: at start-up the stored "Trash" is restored through here
    // while no view shows yet, and that enters the trash.
    const bool trashShown
        = isTrashView() && m_window->mainTabView->indexOfSelectedTabViewItem() == MainWindow::TrashTab;
    if (trashShown) {
        defaults().setObject(m_viewReturnFromTrash, CurrentActiveViewKey);
        switchMainView();
    } else {
        if (!isTrashView() && !activeViewName().isEmpty())
            m_viewReturnFromTrash = activeViewName();
        showTrashView();
    }
    switchEnding();
}

void AppController::showTrashView()
{
    defaults().setObject(Trash, CurrentActiveViewKey);
    m_window->sliderTabView->setHidden(true);
    if (m_window->mainTabView->indexOfSelectedTabViewItem() != MainWindow::TrashTab) {
        ObjectManager::sharedManager().clearSelectedBoxes();
        selectMainTab(MainWindow::TrashTab);
        m_window->makeFirstResponder(m_window->trashView);
        orientBreadCrumbView();
    }
}

void AppController::switchMainView(platform::View *sender)
{
    if (m_viewsHooks)
        m_viewsHooks->reloadGrids();
    const QString view = activeViewName();
    const bool boxSender = sender && sender == m_window->boxSinglePhotoView;
    const bool photoSender = sender && sender == m_window->photoSinglePhotoView;
    if (view == BoxGrid || boxSender)
        showBoxGridView();
    else if (view == PhotoGrid || photoSender)
        showPhotoGridView();
    else if (view == BoxSingle)
        showBoxSingleImageView();
    else if (view == PhotoSingle)
        showPhotoSingleImageView();
    else if (view == Trash)
        showTrashView(); // the stored view stays: the trash is left only by its own command
    else
        showPhotoGridView(); // no view stored yet
    switchEnding();
}

// --- Window state ---------------------------------------------------------------------------------------------

void AppController::orientBreadCrumbView()
{
    if (!m_window)
        return;
    KXBreadCrumbView *bar = m_window->breadCrumbView;
    const int tab = m_window->mainTabView->indexOfSelectedTabViewItem();
    if (tab == MainWindow::LoadingTab || tab == MainWindow::LibrarySetupTab) {
        bar->setHidden(true);
        return;
    }
    const QString view = activeViewName();
    const double height = bar->frame().height();
    KXScrollView *scrollView = nullptr;
    int state = 0;
    if (view == BoxGrid) {
        scrollView = m_window->boxScrollView;
        state = 2;
    } else if (view == Trash) {
        scrollView = m_window->trashScrollView;
        state = 4;
    } else if (view == PhotoGrid) {
        scrollView = m_window->photoScrollView;
        state = 0;
    }
    if (scrollView) {
        bar->setCurrentState(state);
        const QRectF scrollFrame = scrollView->convertRectToView(scrollView->bounds(), nullptr);
        platform::View *document = scrollView->documentView();
        const double documentWidth
            = document ? document->convertRectToView(document->bounds(), nullptr).width() : scrollFrame.width();
        const auto frames
            = BreadCrumbPlacement::overGrid(scrollFrame.y() + scrollFrame.height(), documentWidth, height);
        m_window->rulerView->setHidden(false);
        m_window->rulerView->setFrame(frames.ruler);
        bar->setHidden(false);
        bar->setFrame(frames.breadCrumb);
    } else {
        const bool tagger = view == BoxSingle;
        // A shown photo whose picture file is missing offers only the way back.
        const PhotoPtr shown = singleViewPhoto();
        const bool missing = shown && !shown->imageExists();
        bar->setCurrentState(tagger ? (missing ? 6 : 3) : (missing ? 5 : 1));
        platform::View *reference = tagger ? static_cast<platform::View *>(m_window->boxFilmstripBackground)
                                           : static_cast<platform::View *>(m_window->photoFilmstripBackground);
        m_window->rulerView->setHidden(true);
        bar->setHidden(false);
        bar->setFrame(
            BreadCrumbPlacement::overFilmstrip(reference->convertRectToView(reference->bounds(), nullptr), height));
    }
    bar->orientButtons();
}

PhotoPtr AppController::singleViewPhoto() const
{
    SinglePhotoViews *views = m_viewsHooks ? m_viewsHooks->singlePhotoViews() : nullptr;
    return views && (isSingleImageView() || isTaggerView()) ? views->shownPhoto() : nullptr;
}

bool AppController::activeViewHasContent() const
{
    if (!m_window)
        return false;
    // The photo grid and the single photo list the searched photos, the face grid the faces waiting for a
    // name, the tagger every face its strip holds.
    const auto listsSomething = [](platform::View *view) {
        if (MUPhotoView *grid = gridOf(view))
            return !grid->photosArray().isEmpty();
        auto *strip = qobject_cast<KXFilmstrip *>(view);
        return strip && !strip->fsObjects().isEmpty();
    };
    if (isPhotoView() || isSingleImageView())
        return listsSomething(m_window->photoView);
    if (isBoxView())
        return listsSomething(m_window->boxView);
    if (isTaggerView())
        return listsSomething(m_window->boxFilmstrip);
    return false;
}

bool AppController::trashButtonEnabled() const
{
    const ObjectManager &library = ObjectManager::sharedManager();
    if (isPhotoView()) {
        MUPhotoView *grid = m_window ? gridOf(m_window->photoView) : nullptr;
        return grid && !grid->selectedPhotos().isEmpty();
    }
    if (isBoxView())
        return !library.selectedBoxesOfExistingPhotos().isEmpty()
            && library.allSelectedBoxesHavePhotosThatEitherExistOrDontExist();
    // In a single view the button deletes the photo, unless faces on it are selected.
    return (isSingleImageView() || isTaggerView()) && library.selectedBoxesOfExistingPhotos().isEmpty();
}

bool AppController::rotateButtonEnabled() const
{
    return !photosSelected().isEmpty() && allSelectedPhotosExist();
}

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
    if (shown == m_garageDoorShown)
        return;
    m_garageDoorShown = shown;
    if (!m_window)
        return;
    KXGarageDoorBackgroundView *door = m_window->garageDoorBackground;
    platform::Button *trayButtons[] = {m_window->finderAndOrButton, m_window->finderClearButton};
    if (!shown)
        for (platform::Button *button : trayButtons)
            button->setHidden(false);
    // Closing drops the door with a little bounce; opening lifts it briskly.
    KXAnimationDictionary move;
    move.target = door;
    move.startFrame = door->frame();
    move.endFrame = door->frame().translated(0, shown ? -MainWindow::GarageDoorTravel : MainWindow::GarageDoorTravel);
    move.dontCacheTarget = true;
    move.curve = shown ? KXAnimation_CurveLinear : KXAnimation_CurveEaseIn;
    move.curveBounceAtEnd = shown;
    move.curveBounceDuration = 0.6;
    move.curveBounceEasement = 2.0;
    move.curveBounceExtent = 0.15;
    KXAnimation(shown ? 0.25 : 0.15, move).animate();
    if (shown)
        for (platform::Button *button : trayButtons)
            button->setHidden(true);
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
    if (m_headerShadows.empty()) {
        const std::pair<platform::View *, const char *> shadows[] = {
            {m_window->headerLeftShadowPlaceholder, "tiny_sliver"},
            {m_window->headerTinyLeftShadowPlaceholder, "tiny_left"},
            {m_window->headerRightShadowPlaceholder, "tiny_sliver"},
            {m_window->headerTinyRightShadowPlaceholder, "tiny_right"},
        };
        for (const auto &[placeholder, image] : shadows)
            m_headerShadows.push_back(std::make_unique<KXViewShadow>(
                true, placeholder, platform::Image::imageNamed(QString::fromLatin1(image)).toQImage()));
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
        m_window->leftColumn->setFrame(m_window->leftColumn->frame());
}

void AppController::updateStatusText()
{
    if (!m_window)
        return;
    if (m_statusTextHeld > 0) {
        m_statusTextDue = true;
        return;
    }
    const ObjectManager &library = ObjectManager::sharedManager();
    StatusText::Counts counts;
    if (MUPhotoView *grid = gridOf(m_window->photoView))
        counts.shownPhotos = int(grid->photoCount());
    const LibraryCounts::Counts kept = libraryCounts().current();
    counts.libraryPhotos = kept.photos;
    counts.importing = importRunning();
    counts.untaggedFaces = kept.untaggedFaces;
    for (const TagPtr &tag : library.tags()) {
        if (tag->trash())
            continue;
        ++counts.libraryTags;
        if (!m_tagFilter || m_tagFilter->matches(*tag))
            ++counts.shownTags;
    }
    m_window->photoStatusText->setStringValue(StatusText::text(counts));
    emit statusTextUpdated();
}

void AppController::scheduleFaceModeImageUpdate()
{
    if (m_faceModeImageUpdateQueued)
        return;
    m_faceModeImageUpdateQueued = true;
    platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
        if (!self)
            return;
        self->m_faceModeImageUpdateQueued = false;
        self->m_faceDetectionDriver->updateFaceModeImage();
    });
}

void AppController::makeMissingThumbnails()
{
    // The photos in the grid's order, so that those the user sees first come first.
    QList<PhotoPtr> photos;
    QSet<const Photo *> listed;
    const ObjectManager &library = ObjectManager::sharedManager();
    MUPhotoView *grid = gridOf(m_window ? m_window->photoView : nullptr);
    // A grid that shows every photo of the library (no search, none in the trash) is the whole list: it is
    // handed over as it is, and the worker reads it.
    if (grid && !m_photoFilter && grid->photosArray().size() == library.photos().count()) {
        m_missingThumbnails->start(grid->photosArray());
        return;
    }
    if (grid)
        for (const RecordPtr &record : grid->photosArray())
            if (auto photo = std::dynamic_pointer_cast<Photo>(record)) {
                photos.append(photo);
                listed.insert(photo.get());
            }
    for (const PhotoPtr &photo : library.photos())
        if (!listed.contains(photo.get()))
            photos.append(photo); // those a search hides
    m_missingThumbnails->start(photos);
}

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
    if (isPhotoView())
        store = library.fastPhotoGridThumbnails();
    else if (isBoxView())
        store = library.fastBoxGridThumbnails();
    if (store)
        store->persistentStorePreloadDataInBackground(true);
}

void AppController::filmstripStep(bool forward)
{
    if (m_viewsHooks && m_viewsHooks->singlePhotoViews())
        m_viewsHooks->singlePhotoViews()->filmstripStep(forward);
}

void AppController::deletePhoto()
{
    if (m_viewsHooks && m_viewsHooks->singlePhotoViews())
        m_viewsHooks->singlePhotoViews()->deletePhoto();
}

void AppController::deleteBackward()
{
    if (auto *grid = qobject_cast<KXPhotoView *>(currentView()))
        grid->deleteBackward();
}

void AppController::filmstripWindowDidResize()
{
    if (m_viewsHooks && m_viewsHooks->singlePhotoViews())
        m_viewsHooks->singlePhotoViews()->windowDidResize();
}
