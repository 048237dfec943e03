/*
 * Keeps the photo, face, tag and trash grids and the single-photo views in step with the library,
 * the search and the sort order. The constructor builds the controllers and hands them this
 * object, which answers them from the host, the view switch and the library. A library change goes
 * through scheduleReload(), which merges a burst into one queued followLibrary(); that follows
 * renamed faces alone or lists everything again through reloadGrids(). The grids, single views and
 * tagging progress share m_photos and m_stripFaces, while the journal tells how much changed since
 * the last reload.
 */
#include "MainGrids.h"

#include "ContextMenus.h"
#include "FaceSuggestionController.h"
#include "FileManagerReveal.h"
#include "GridsHost.h"
#include "LostPhotoLocator.h"
#include "MainViewSwitch.h"
#include "SinglePhotoViews.h"
#include <PhotoSearch.h>

#include <BoxView.h>
#include <BoxViewDelegate.h>
#include <EzView.h>
#include <FaceGroupView.h>
#include <GenericTagDelegate.h>
#include <KXBreadCrumbView.h>
#include <KXFilmstrip.h>
#include <KXProgressView.h>
#include <KXScrollView.h>
#include <KXScroller.h>
#include <KXSinglePhotoView.h>
#include <KXTextTaggingView.h>
#include <LibraryChangeJournal.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <PhotoView.h>
#include <PhotoViewDelegate.h>
#include <TagContactsHooks.h>
#include <TagView.h>
#include <TagViewDelegate.h>
#include <TrashView.h>
#include <UserDefaults.h>
#include <Window.h>

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// Builds a list of base record pointers from a typed one; the records are shared with the source
// list, not copied.
template<class T> MUPhotoView::Items asItems(const QList<std::shared_ptr<T>> &records)
{
    return {records.cbegin(), records.cend()};
}

// The faces waiting for a name (the face grid) and the faces of the strip under the single photo.
void listFaces(const ObjectManager &library, MUPhotoView::Items *waiting, MUPhotoView::Items *strip)
{
    // The two tests are independent, so one face can land in both lists. Both lists are appended
    // to, so the caller must pass them empty.
    for (const BoxPtr &box : library.boxes()) {
        if (BoxView::isWaitingForName(box))
            waiting->append(box);
        if (!box->trash() && !box->imageBeingCreated())
            strip->append(box);
    }
}

bool sameSort(const std::vector<platform::SortDescriptor> &a, const std::vector<platform::SortDescriptor> &b)
{
    // The four-iterator form of std::equal also compares lengths, so a shorter list never matches
    // a longer one that starts the same way. Order counts too: rating then date differs from date
    // then rating.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto &x, const auto &y) { return x.key == y.key && x.ascending == y.ascending; });
}

} // namespace

// What the thread that read the library listed of it, for the first reload.
struct MainGrids::Prepared
{
    // The photos are arranged without a search and in the order kept in photoSort;
    // reloadEverything() compares that order with the host's before it uses them.
    PhotoSearchIndex index;
    std::vector<platform::SortDescriptor> photoSort;
    MUPhotoView::Items photos, faces, stripFaces;
};

MainGrids::MainGrids(GridsHost &host, MainViewSwitch &viewSwitch, const GridPlaces &places)
    : m_host(host)
    , m_viewSwitch(viewSwitch)
    , m_places(places)
{
    // A cast gives null when the place is empty or holds another kind of view, so the code below
    // tests these pointers before using them.
    m_photoGrid = qobject_cast<PhotoView *>(places.photoView);
    m_boxGrid = qobject_cast<BoxView *>(places.boxView);
    // Comes after the two grid pointers, which it equips for tagging, and before the controllers
    // below, which take the tag controller it makes.
    buildTagging();
    if (m_photoGrid) {
        m_photoController = std::make_unique<PhotoViewDelegate>(m_photoGrid, m_tagController.get(), *this);
        m_photoController->buildMenus();
        m_photoGrid->setDelegate(m_photoController.get());
    }
    if (m_boxGrid) {
        m_boxController = std::make_unique<BoxViewDelegate>(m_boxGrid, m_tagController.get(), *this, *this);
        m_boxController->buildMenu();
        m_boxGrid->setDelegate(m_boxController.get());
        m_suggestionController = std::make_unique<FaceSuggestionController>(m_boxGrid, *this);
    }
    if (places.window) {
        m_singleViews = std::make_unique<SinglePhotoViews>(viewSwitch, places, *this);
        m_singleViews->setTagViewDelegate(m_tagController.get());
    }
    if (auto *trash = qobject_cast<TrashView *>(places.trashView))
        ContextMenus::setTrashMenus(*trash, *this);
    // A located photo's views take its file again: the single views drop the missing-photo message.
    m_locator = std::make_unique<LostPhotoLocator>(places.window,
                                                   [this](const PhotoPtr &photo) { setNeedsDisplayForPhoto(photo); });
    // The journal and the observers work together: an observer says that something changed, and
    // the journal says later what it was.
    ObjectManager &library = ObjectManager::sharedManager();
    m_journal = std::make_unique<LibraryChangeJournal>(library);
    for (const QString &key :
         {ObjectManager::PhotosKey, ObjectManager::BoxesKey, ObjectManager::TagsKey, ObjectManager::TrashKey})
        m_observations.push_back(library.observe(key, [this](const platform::KeyValueChange &) { scheduleReload(); }));
    // Which faces are selected decides whether the breadcrumb bar's trash button applies.
    m_observations.push_back(library.observe(ObjectManager::SelectedBoxesKey, [this](const platform::KeyValueChange &) {
        if (m_places.breadCrumbView)
            m_places.breadCrumbView->orientButtons();
    }));
    // From here on the shell hooks and the application's events reach this object, so it comes
    // after the members they rely on have been built.
    ViewsShellHooks::install(this);
    qApp->installEventFilter(this);
}

// The grid and the single views may both show the photo, so both are told; either can be absent.
void MainGrids::setNeedsDisplayForPhoto(const PhotoPtr &photo)
{
    if (m_photoGrid)
        m_photoGrid->setNeedsDisplayForPhoto(photo);
    if (m_singleViews)
        m_singleViews->setNeedsDisplayForPhoto(photo);
}

void MainGrids::redrawPhotoGrid()
{
    if (m_photoGrid)
        m_photoGrid->setNeedsDisplay(true);
}

MainGrids::~MainGrids()
{
    // The body of the destructor runs before the members are destroyed, so what points back here
    // is detached while the controllers still exist.
    qApp->removeEventFilter(this);
    // The hooks are taken down only if they are still this object's, so that a set installed later
    // by another object stays in place.
    if (&ViewsShellHooks::current() == this)
        ViewsShellHooks::install(nullptr);
    // Dropping the observations first keeps a library change from calling into a half-destroyed
    // object.
    m_observations.clear();
    // The grids hold bare pointers to controllers owned here, and would be left with dangling ones
    // if those were not cleared.
    if (m_photoGrid)
        m_photoGrid->setDelegate(nullptr);
    if (m_boxGrid)
        m_boxGrid->setDelegate(nullptr);
    for (KXPhotoView *grid : std::initializer_list<KXPhotoView *> {m_photoGrid, m_boxGrid})
        if (grid)
            grid->setTagViewDelegate(nullptr);
    if (m_tagGrid)
        m_tagGrid->setDelegate(nullptr);
}

void MainGrids::buildTagging()
{
    m_contacts = m_host.makeTagContacts();
    m_tagGrid = qobject_cast<TagView *>(m_places.tagView);
    // Made even when there is no tag grid, because the photo and face grids and the single views
    // use the same controller.
    m_tagController = std::make_unique<TagViewDelegate>(m_tagGrid, *this);
    m_tagController->setGuideStep([this](int step) { m_host.showGuideStep(step); });
    m_searchTags = std::make_unique<GenericTagDelegate>(*this);
    // The guarded pointer turns null when the tray is destroyed, so the lambda below, which keeps
    // a copy, then returns null instead of a dead view.
    QPointer<EzView> tray = qobject_cast<EzView *>(m_places.vSearchView);
    if (tray)
        tray->setTagDelegate(m_searchTags.get());
    if (m_tagGrid)
        m_tagGrid->setVisualSearchTray([tray] { return tray.data(); });
    // The faces are named by typing into the popup, by the digit keys and by a click on a tag.
    for (KXPhotoView *grid : std::initializer_list<KXPhotoView *> {m_photoGrid, m_boxGrid}) {
        if (!grid)
            continue;
        // Both grids share one tag controller, but get a typing popup each.
        grid->setTagViewDelegate(m_tagController.get());
        grid->setTextTaggingView(new KXTextTaggingView());
    }
}

void MainGrids::scheduleReload()
{
    // exchange() returns the former value: if fifty changes arrive before the queued call runs,
    // the first finds false and queues it, and the other forty-nine return here.
    if (m_reloadQueued.exchange(true))
        return;
    // The call runs later, when this object may be gone; the guarded pointer is null then and
    // nothing happens.
    platform::MainThread::performAsync([self = QPointer<MainGrids>(this)] {
        if (self)
            self->reloadIfQueued();
    });
}

void MainGrids::reloadIfQueued()
{
    // The flag is cleared before the reload, so a change made during it queues another. If
    // eventFilter() has already done the reload, the queued call finds false here and does
    // nothing.
    if (m_reloadQueued.exchange(false))
        followLibrary();
}

bool MainGrids::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed faster than the program follows them (a photo deleted, then an arrow and Space at once) wait in
    // the window system's queue ahead of the reload that the delete queued: the arrow would select in the list
    // that still holds the deleted photo, and the reload would then drop that selection.
    switch (event->type()) {
    // The shortcut override is listed beside the key press because Qt sends it first, and a
    // shortcut may act on the selection without a key press ever following.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A relaxed read is enough for this quick test, since the exchange in reloadIfQueued()
        // decides who does the reload.
        if (m_reloadQueued.load(std::memory_order_relaxed) && platform::MainThread::isMainThread())
            reloadIfQueued();
        break;
    default:
        break;
    }
    // The base class returns false, so the event still goes on to its receiver, which now meets
    // the updated lists.
    return QObject::eventFilter(watched, event);
}

void MainGrids::reloadGrids()
{
    // Returns before m_prepared is taken, so lists made ahead wait for the first call that finds a
    // main window.
    if (!m_host.hasMainWindow())
        return;
    // The reading thread's lists hold while nothing has changed the library since they were made.
    std::unique_ptr<Prepared> prepared = std::move(m_prepared);
    // Renamed faces are enough to spoil the prepared lists, since naming a face changes which ones
    // are waiting. With the lists dropped, reloadEverything() makes new ones from the library.
    if (prepared && (m_journal->everything() || !m_journal->renamedBoxes().isEmpty()))
        prepared.reset();
    // Cleared before listing, so that a change arriving during the reload is kept in the journal
    // for the next one.
    m_journal->clear();
    reloadEverything(std::move(prepared));
    m_host.updateStatusText();
}

// Does the costly listing ahead of the first reload and touches no view. The result stays in
// m_prepared until reloadGrids() takes it or drops it as out of date.
void MainGrids::prepareOpenedLibrary(const std::vector<platform::SortDescriptor> &photoSort)
{
    const ObjectManager &library = ObjectManager::sharedManager();
    auto prepared = std::make_unique<Prepared>();
    prepared->index.update(library.photos());
    prepared->photoSort = photoSort;
    // No search is applied here; if one is set by the time of the reload, these photos are
    // arranged again.
    prepared->photos = PhotoSearch::arrange(prepared->index, std::nullopt, photoSort);
    listFaces(library, &prepared->faces, &prepared->stripFaces);
    // From here on the journal tells whether the library changed before the lists are handed to the grids.
    m_journal->clear();
    m_prepared = std::move(prepared);
}

// The lighter reload for a new search or order: the photo grid, single views and breadcrumb bar
// are updated, while the face, tag and trash grids keep their lists.
void MainGrids::reloadPhotos()
{
    if (!m_places.window)
        return;
    // The face strip is what the last whole reload listed; before that there is none to keep.
    if (!m_everythingLoaded) {
        reloadGrids();
        return;
    }
    m_photos = arrangedPhotos();
    // An equal list is not set again, since setting one makes the grid drop its selection.
    if (auto *grid = qobject_cast<MUPhotoView *>(m_places.photoView); grid && grid->photosArray() != m_photos)
        grid->setPhotosArray(m_photos);
    if (m_singleViews)
        m_singleViews->reload(m_photos, m_stripFaces);
    updateBreadCrumb();
    m_host.updateStatusText();
}

// Chooses between the short way and the whole reload. followRenamedFaces() is not tried when the
// journal reports a general change, and when it returns false the whole reload takes over.
void MainGrids::followLibrary()
{
    if (!m_places.window)
        return;
    // Naming faces moves a handful of them: follow those instead of listing the whole library again.
    if (m_journal->everything() || !followRenamedFaces()) {
        reloadGrids();
        return;
    }
    // Cleared only now because followRenamedFaces() reads the renamed faces and the retagged tags
    // from it; reloadGrids() clears it by itself on the other path.
    m_journal->clear();
    m_host.updateStatusText();
}

// Lists the whole library and hands the lists to the views. `prepared` may be null, and then
// everything is listed here.
void MainGrids::reloadEverything(std::unique_ptr<Prepared> prepared)
{
    const ObjectManager &library = ObjectManager::sharedManager();
    MUPhotoView::Items faces;
    // listFaces() appends, so faces left from the last reload would otherwise appear twice.
    m_stripFaces.clear();
    if (prepared) {
        // The index does not depend on the search or the order, so it is taken over even when the
        // prepared photos cannot be used, and arrangedPhotos() then starts from it.
        m_searchIndex = std::move(prepared->index);
        const bool asPrepared
            = !m_host.photoFilterPredicate() && sameSort(prepared->photoSort, m_host.photoSortDescriptors());
        // If the photos were prepared by date and the host now sorts by rating, they are arranged
        // again, but the prepared faces below still serve.
        m_photos = asPrepared ? std::move(prepared->photos) : arrangedPhotos();
        faces = std::move(prepared->faces);
        m_stripFaces = std::move(prepared->stripFaces);
    } else {
        m_photos = arrangedPhotos();
        listFaces(library, &faces, &m_stripFaces);
    }
    // Trash and tags are not among the prepared lists, so they are listed here in either case.
    const MUPhotoView::Items trash = trashItems(), tags = libraryTags();
    const std::pair<platform::View *, const MUPhotoView::Items *> grids[] = {{m_places.photoView, &m_photos},
                                                                             {m_places.boxView, &faces},
                                                                             {m_places.trashView, &trash},
                                                                             {m_places.tagView, &tags}};
    // A place that is empty or whose list has not changed is skipped, which spares its selection.
    for (const auto &[view, items] : grids)
        if (auto *grid = qobject_cast<MUPhotoView *>(view); grid && grid->photosArray() != *items)
            grid->setPhotosArray(*items);
    if (m_singleViews)
        m_singleViews->reload(m_photos, m_stripFaces);
    if (m_suggestionController)
        m_suggestionController->followLibrary();
    updateBreadCrumb();
    // From now on reloadPhotos() can take its short way, because m_stripFaces is filled.
    m_everythingLoaded = true;
}

void MainGrids::updateBreadCrumb()
{
    KXBreadCrumbView *bar = m_places.breadCrumbView;
    if (!bar)
        return;
    // The tagging progress: the faces still waiting for a name among all the face strip lists.
    auto *progress = qobject_cast<KXProgressView *>(bar->controls().taggingProgressBar);
    if (auto *faceGrid = qobject_cast<MUPhotoView *>(m_places.boxView); progress && faceGrid) {
        // The faces waiting, also while the grid shows them gathered by person.
        const auto *groups = qobject_cast<FaceGroupView *>(faceGrid);
        // With 120 faces in the strip and 30 still unnamed, the bar gets a current count of 30 and
        // a maximum of 120; the count falls as faces are named. A grouped grid is asked for its
        // waiting faces because its own list need not hold one entry per face.
        progress->setCurrentCount(groups ? groups->waitingFaces().size() : faceGrid->photosArray().size());
        progress->setMaxCount(m_stripFaces.size());
        progress->setNeedsDisplay(true);
    }
    // A view that came to list something, or nothing, shows its buttons or hides them.
    bar->orientButtons();
}

// Returns false, before the other views are touched, when the face grid is missing or cannot
// follow the renamed faces; followLibrary() then reloads everything. The strip's list is kept as
// it is, and the single views get it again with the current photos.
bool MainGrids::followRenamedFaces()
{
    auto *faceGrid = qobject_cast<BoxView *>(m_places.boxView);
    if (!faceGrid || !faceGrid->followRenamedBoxes(m_journal->renamedBoxes()))
        return false;
    // The tag grid's list changes only when a tag came or went; otherwise the named tags are redrawn.
    if (auto *tagGrid = qobject_cast<MUPhotoView *>(m_places.tagView)) {
        if (const MUPhotoView::Items tags = libraryTags(); tagGrid->photosArray() != tags)
            tagGrid->setPhotosArray(tags);
        else
            tagGrid->setNeedsDisplayForItems(asItems(m_journal->retaggedTags()));
    }
    // A search by person or a sort by the number of tags arranges the photos anew.
    if (photosFollowNames()) {
        // m_photos is replaced before the single views are reloaded below, so they get the same
        // order as the grid.
        m_photos = arrangedPhotos();
        if (auto *grid = qobject_cast<MUPhotoView *>(m_places.photoView); grid && grid->photosArray() != m_photos)
            grid->setPhotosArray(m_photos);
    }
    // A tag in the trash that lost its last face leaves it.
    if (auto *grid = qobject_cast<MUPhotoView *>(m_places.trashView)) {
        if (const MUPhotoView::Items trash = trashItems(); grid->photosArray() != trash)
            grid->setPhotosArray(trash);
    }
    if (m_singleViews)
        m_singleViews->reload(m_photos, m_stripFaces);
    updateBreadCrumb();
    return true;
}

// Tells whether naming a face may change which photos are listed or their order. Any search
// counts, even one that names no person, so the answer can be yes without need but costs just a
// new arrangement.
bool MainGrids::photosFollowNames() const
{
    if (m_host.photoFilterPredicate())
        return true;
    // The key is compared by its beginning, so it need not be exactly "tags", and it may stand
    // anywhere among the sort descriptors.
    for (const platform::SortDescriptor &descriptor : m_host.photoSortDescriptors())
        if (descriptor.key.startsWith(QLatin1String("tags")))
            return true;
    return false;
}

bool MainGrids::photosFollowRatings() const
{
    // A search may ask for ratings ("> 2"), whatever else it asks for.
    if (m_host.photoFilterPredicate())
        return true;
    // Unlike the test for tags, this one wants the whole key to match.
    for (const platform::SortDescriptor &descriptor : m_host.photoSortDescriptors())
        if (descriptor.key == QLatin1String("rating"))
            return true;
    return false;
}

void MainGrids::followRatings()
{
    // Before the first whole reload there is no list to rearrange, and without a search or a sort
    // by rating a new rating moves no photo.
    if (!m_everythingLoaded || !photosFollowRatings())
        return;
    // The selection is remembered by record, as an index would mean another photo once the order
    // changes. The pointers are only compared, never followed, so they need not keep the records
    // alive.
    QSet<const Record *> selected;
    if (m_photoGrid)
        for (const RecordPtr &photo : m_photoGrid->selectedPhotos())
            selected.insert(photo.get());
    reloadPhotos();
    if (!m_photoGrid || selected.isEmpty())
        return;
    // The grid dropped its selection with its old list: the same photos are selected at their new places.
    IndexSet indexes;
    // If the two selected photos now stand at 0 and 5, the loop gathers 0 and 5 and stops, since
    // both are found. A photo that the search no longer lets through is not found and stays
    // unselected.
    for (qsizetype i = 0; i < m_photos.size() && indexes.size() < selected.size(); ++i)
        if (selected.contains(m_photos.at(i).get()))
            indexes.append(i);
    m_photoGrid->setSelectionIndexes(indexes);
}

// Brings the index up to date with the library before arranging, so callers need not refresh it
// themselves. It does so from a const method, as the index is a cache.
MUPhotoView::Items MainGrids::arrangedPhotos() const
{
    // The photo grid shows what the search lets through, in the chosen order.
    m_searchIndex.update(ObjectManager::sharedManager().photos());
    return PhotoSearch::arrange(m_searchIndex, m_host.photoFilterPredicate(), m_host.photoSortDescriptors());
}

MUPhotoView::Items MainGrids::libraryTags() const
{
    // The tag grid shows the tags that the search's text and the chosen group let through.
    const std::optional<SearchSort::TagFilter> &filter = m_host.tagFilterPredicate();
    // Without a filter, every tag outside the trash is listed.
    MUPhotoView::Items tags;
    for (const TagPtr &tag : ObjectManager::sharedManager().tags())
        if (!tag->trash() && (!filter || filter->matches(*tag)))
            tags.append(tag);
    return tags;
}

void MainGrids::reloadTags()
{
    if (auto *grid = qobject_cast<MUPhotoView *>(m_places.tagView)) {
        // Needed when the tag filter changes while the library does not: no library notice comes
        // then, and the other grids have nothing to follow.
        if (const MUPhotoView::Items tags = libraryTags(); grid->photosArray() != tags)
            grid->setPhotosArray(tags);
    }
}

MUPhotoView::Items MainGrids::trashItems()
{
    // The trash lists its photos, and its tags that still hold faces.
    MUPhotoView::Items trash;
    // The library's trash holds records of several kinds. A tag without faces is left out of the
    // list although it is in the trash, and so is a record that is neither photo nor tag.
    for (const RecordPtr &record : ObjectManager::sharedManager().trash()) {
        if (std::dynamic_pointer_cast<Photo>(record))
            trash.append(record);
        else if (auto tag = std::dynamic_pointer_cast<Tag>(record); tag && tag->boxCount() > 0)
            trash.append(record);
    }
    return trash;
}

void MainGrids::showPhotoSingleImageView()
{
    // The index counts places in the photo grid's list, which the single views receive in the same
    // order; -1 stands for no selection. With several photos selected, the first is shown.
    const IndexSet selected = m_photoGrid ? m_photoGrid->selectionIndexes() : IndexSet();
    if (m_singleViews)
        m_singleViews->showPhotoSingleImageView(selected.isEmpty() ? -1 : selected.first());
}

void MainGrids::showBoxSingleImageView()
{
    // Read before the selection is cleared below, or there would be no face left to show. The face
    // is passed as a record because its index in this grid does not fit the strip, which also
    // lists faces that have names.
    const MUPhotoView::Items selected = m_boxGrid ? m_boxGrid->selectedPhotos() : MUPhotoView::Items();
    if (m_boxGrid)
        m_boxGrid->setSelectionIndexes({});
    if (m_singleViews)
        m_singleViews->showBoxSingleImageView(selected.isEmpty() ? nullptr : selected.first());
}

void MainGrids::switchMainView(MainViewSwitch::View single)
{
    if (m_singleViews)
        m_singleViews->leave(single);
}

platform::View *MainGrids::currentView() const
{
    return frontView();
}

// This and the questions below it go straight to the view switch; no copy of the current view is
// kept here that could fall behind.
platform::View *MainGrids::frontView() const
{
    return m_viewSwitch.frontView();
}

bool MainGrids::isPhotoGrid() const
{
    return m_viewSwitch.isPhotoGrid();
}

bool MainGrids::isFaceGrid() const
{
    return m_viewSwitch.isFaceGrid();
}

bool MainGrids::isPhotoSingle() const
{
    return m_viewSwitch.isPhotoSingle();
}

bool MainGrids::isFaceSingle() const
{
    return m_viewSwitch.isFaceSingle();
}

bool MainGrids::isAnySingle() const
{
    return m_viewSwitch.isAnySingle();
}

// The questions about selected photos are answered by the host, whereas those about selected faces
// further down are answered by the library.
bool MainGrids::allSelectedPhotosEitherExistOrDontExist() const
{
    return m_host.allSelectedPhotosEitherExistOrDontExist();
}

bool MainGrids::photosAreSelected() const
{
    return m_host.photosAreSelected();
}

bool MainGrids::singlePhotoIsSelected() const
{
    return m_host.singlePhotoIsSelected();
}

// Asked of the library's list of selected faces rather than of the face grid, so it also holds
// when there is no such grid.
bool MainGrids::boxesAreSelected() const
{
    return !ObjectManager::sharedManager().selectedBoxes().isEmpty();
}

QList<BoxPtr> MainGrids::boxesSelected() const
{
    return ObjectManager::sharedManager().selectedBoxes();
}

bool MainGrids::singleBoxIsSelected() const
{
    return ObjectManager::sharedManager().selectedBoxes().size() == 1;
}

bool MainGrids::mainWindowIsVisible() const
{
    // The window may be null, so it is tested before it is asked.
    return m_places.window && m_places.window->isVisible();
}

QList<PhotoPtr> MainGrids::photosSelected() const
{
    return m_host.photosSelected();
}

bool MainGrids::importRunning() const
{
    return m_host.importRunning();
}

bool MainGrids::facialDetectionRunning() const
{
    return m_host.facialDetectionRunning();
}

void MainGrids::detectFacesInBackground()
{
    m_host.detectFacesInBackground();
}

void MainGrids::importPaths(const QStringList &paths)
{
    m_host.importPaths(paths);
}

// The menu commands from here on are passed to the host unchanged, so a controller that knows just
// this object runs the same command as the menu bar.
void MainGrids::menuItemTagSize(int size)
{
    m_host.menuItemTagSize(size);
}

void MainGrids::menuItemTagDetails()
{
    m_host.menuItemTagDetails();
}

void MainGrids::menuItemTagInfo()
{
    m_host.menuItemTagInfo();
}

void MainGrids::menuItemSetRating(int rating)
{
    m_host.menuItemSetRating(rating);
}

void MainGrids::menuItemRotateClockwise()
{
    m_host.menuItemRotateClockwise();
}

void MainGrids::menuItemRotateCounterClockwise()
{
    m_host.menuItemRotateCounterClockwise();
}

void MainGrids::menuItemRemoveFromTrash()
{
    m_host.menuItemRemoveFromTrash();
}

void MainGrids::menuItemEmptyFromTrash()
{
    m_host.menuItemEmptyFromTrash();
}

void MainGrids::menuItemEmptyTrash()
{
    m_host.menuItemEmptyTrash();
}

// Replaces the answer of GridsShell, which goes by the visibility of the main window alone; here
// the host decides for each action.
bool MainGrids::validateMenuItem(const QString &action) const
{
    return m_host.validateMenuItem(action);
}

int MainGrids::menuItemState(const QString &action, int tag) const
{
    return m_host.menuItemState(action, tag);
}

void MainGrids::showAlertWithType(const QString &type, const QVariantMap &extraUserInfo)
{
    m_host.showAlertWithType(type, extraUserInfo);
}

// "Show Related Photos": the photos that share the photo's people and places, through the visual-search tray.
void MainGrids::appendTagsToVisualSearch(const QList<TagPtr> &tags)
{
    if (m_searchTags)
        m_searchTags->appendTags(tags);
}

void MainGrids::selectFileInFileManager(const QString &path)
{
    // The beep is the only sign the user gets when the file cannot be shown.
    if (!FileManagerReveal::reveal(path))
        beep();
}

void MainGrids::locateLostPhoto(const PhotoPtr &photo)
{
    // The locator is built in the constructor whatever views exist, so it needs no test here, and
    // locate() itself ignores a null photo.
    m_locator->locate(photo);
}

// Views outside these three, such as the single views, give no grid, and the caller has to handle
// the empty result.
std::optional<MainGrids::Grid> MainGrids::gridOf(MainViewSwitch::View view)
{
    switch (view) {
    case MainViewSwitch::View::PhotoGrid:
        return Grid::Photos;
    case MainViewSwitch::View::FaceGrid:
        return Grid::Faces;
    case MainViewSwitch::View::Trash:
        return Grid::Trash;
    default:
        return std::nullopt;
    }
}

// Always gives a grid: what is neither Photo nor Box ends at the tags.
MainGrids::Grid MainGrids::gridOf(ShellHooks::Grid grid)
{
    switch (grid) {
    case ShellHooks::Grid::Photo:
        return Grid::Photos;
    case ShellHooks::Grid::Box:
        return Grid::Faces;
    case ShellHooks::Grid::Tag:
        break;
    }
    return Grid::Tags;
}

// The one place where a grid name becomes a view. It returns null when the place is empty or holds
// something other than a grid, and the methods below test for that.
MUPhotoView *MainGrids::gridView(Grid grid) const
{
    switch (grid) {
    case Grid::Photos:
        return qobject_cast<MUPhotoView *>(m_places.photoView);
    case Grid::Faces:
        return qobject_cast<MUPhotoView *>(m_places.boxView);
    case Grid::Tags:
        return qobject_cast<MUPhotoView *>(m_places.tagView);
    case Grid::Trash:
        break;
    }
    return qobject_cast<MUPhotoView *>(m_places.trashView);
}

MUPhotoView::Items MainGrids::items(Grid grid) const
{
    // A missing grid reads as an empty one, here and in the two methods below.
    const MUPhotoView *view = gridView(grid);
    return view ? view->photosArray() : MUPhotoView::Items();
}

MUPhotoView::Items MainGrids::selectedItems(Grid grid) const
{
    const MUPhotoView *view = gridView(grid);
    return view ? view->selectedPhotos() : MUPhotoView::Items();
}

qsizetype MainGrids::count(Grid grid) const
{
    const MUPhotoView *view = gridView(grid);
    return view ? view->photoCount() : 0;
}

std::shared_ptr<Record> MainGrids::takeBookmark(Grid grid)
{
    MUPhotoView *view = gridView(grid);
    if (!view)
        return nullptr;
    // The bookmark is renewed first, so the record returned is the grid's present place and not
    // one remembered earlier.
    view->bookmarkCurrent();
    return view->bookmark();
}

void MainGrids::setBookmark(Grid grid, const std::shared_ptr<Record> &record)
{
    if (MUPhotoView *view = gridView(grid))
        view->setBookmark(record);
}

// Relies on a bookmark made before, by takeBookmark() or setBookmark().
void MainGrids::returnToBookmark(Grid grid)
{
    if (MUPhotoView *view = gridView(grid))
        view->returnToBookmark();
}

void MainGrids::temporarilyScroll(Grid grid)
{
    // The scroll views are looked up by hand because gridView() gives the grid and not the view
    // that scrolls it; the last branch is the trash.
    KXScrollView *scrollView = grid == Grid::Photos ? m_places.photoScrollView
        : grid == Grid::Faces                       ? m_places.boxScrollView
        : grid == Grid::Tags                        ? m_places.tagScrollView
                                                    : m_places.trashScrollView;
    if (scrollView && scrollView->verticalScroller())
        scrollView->verticalScroller()->temporarilyScrolling();
}

void MainGrids::scrollToTop(Grid grid)
{
    if (MUPhotoView *view = gridView(grid))
        view->scrollToBeginningOfDocument();
}

void MainGrids::setCellSize(Grid grid, double size)
{
    if (MUPhotoView *view = gridView(grid))
        view->setPhotoSize(size);
}

void MainGrids::searchStringChanged()
{
    if (m_places.breadCrumbView)
        m_places.breadCrumbView->searchStringChanged();
}

bool MainGrids::taggerStripListsSomething() const
{
    // A missing strip counts as one that lists nothing.
    const auto *strip = qobject_cast<KXFilmstrip *>(m_places.boxFilmstrip);
    return strip && !strip->fsObjects().isEmpty();
}

void MainGrids::redrawPhotoFilmstrip()
{
    if (m_places.photoFilmstrip)
        m_places.photoFilmstrip->setNeedsDisplay(true);
}

void MainGrids::orientBreadCrumb()
{
    if (m_places.breadCrumbView)
        m_places.breadCrumbView->orientButtons();
}

// This and the three methods below go through m_photoGrid, which is set only when the place holds
// a PhotoView, while gridView() accepts any grid there.
MUPhotoView::Items MainGrids::photoGridItems() const
{
    return m_photoGrid ? m_photoGrid->photosArray() : MUPhotoView::Items();
}

qsizetype MainGrids::photoGridCount() const
{
    return m_photoGrid ? m_photoGrid->photoCount() : 0;
}

IndexSet MainGrids::photoGridSelection() const
{
    return m_photoGrid ? m_photoGrid->selectionIndexes() : IndexSet();
}

// The indexes refer to the list the grid holds now, so they have to be worked out after the last
// reload.
void MainGrids::setPhotoGridSelection(const IndexSet &indexes)
{
    if (m_photoGrid)
        m_photoGrid->setSelectionIndexes(indexes);
}

bool MainGrids::gridsDrawingSettled()
{
    // One unsettled grid in any visible window is enough for false; with no grid on screen the
    // answer is true.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // Only grids with some part on screen count: one the user cannot see (the share tray, parked outside
        // its panel until the panel slides in) is never drawn, and so never comes to rest.
        for (const KXPhotoView *grid : window->findChildren<KXPhotoView *>())
            if (grid->isVisible() && !grid->visibleRegion().isEmpty() && !grid->isDrawingSettled())
                return false;
    }
    return true;
}

bool MainGrids::tagsAreSelected() const
{
    // Without a tag grid nothing counts as selected.
    return m_tagGrid && !m_tagGrid->selectionIndexes().isEmpty();
}
