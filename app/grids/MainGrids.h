#pragma once

#include <MUPhotoView.h>
#include <ObserverToken.h>
#include <PhotoSearchIndex.h>
#include <ShellHooks.h>
#include <SortDescriptor.h>
#include <ViewsShellHooks.h>

#include "GridPlaces.h"
#include "GridRole.h"
#include "GridsShell.h"
#include "MainViewSwitch.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

class BoxView;
class BoxViewDelegate;
class FaceSuggestionController;
class GenericTagDelegate;
class GridsHost;
class LibraryChangeJournal;
class LostPhotoLocator;
class PhotoView;
class PhotoViewDelegate;
class TagContactsHooks;
class TagView;
class TagViewDelegate;
class SinglePhotoViews;

// The presenter of the main window's grids and single views: it keeps the photo, face and trash grids fed with
// the library's photos, the faces waiting for a name and the trash, builds their controllers and the single
// views', and carries out the commands they hand up (the undo bars, Show Related Photos, Show in File Manager,
// Locate Photo...). It also answers what the grids ask of the program: which view is in front (the view switch's
// answer), whether the main window shows, and what is selected. Installed for the widgets while it lives; the
// controllers it builds get it as their shell.
class MainGrids : public GridsShell, public ViewsShellHooks
{
public:
    // The window's views are handed once; the presenter works on those alone. It asks the shell through its host
    // and the view switch.
    MainGrids(GridsHost &host, MainViewSwitch &viewSwitch, const GridPlaces &places);
    ~MainGrids() override;

    // The view questions, answered by the view switch.
    platform::View *currentView() const override;
    platform::View *frontView() const override;
    bool isPhotoGrid() const override;
    bool isFaceGrid() const override;
    bool isPhotoSingle() const override;
    bool isFaceSingle() const override;
    bool isAnySingle() const override;
    bool allSelectedPhotosEitherExistOrDontExist() const override;
    bool photosAreSelected() const override;
    bool boxesAreSelected() const override;
    QList<BoxPtr> boxesSelected() const override;
    bool singleBoxIsSelected() const override;
    bool singlePhotoIsSelected() const override;
    bool mainWindowIsVisible() const override;
    QList<PhotoPtr> photosSelected() const override;
    bool importRunning() const override;
    bool facialDetectionRunning() const override;
    void detectFacesInBackground() override;
    void importPaths(const QStringList &paths) override;

    // Every naming of faces goes through it.
    TagViewDelegate *tagViewDelegate() const { return m_tagController.get(); }
    // The people in the visual-search tray; its tagsChanged() signal tells when they change.
    GenericTagDelegate *visualSearchTags() const { return m_searchTags.get(); }

    // The grids' menu commands, sent on to the menu bar's commands.
    void menuItemTagInfo() override;
    void menuItemTagSize(int size) override;
    void menuItemTagDetails() override;
    void menuItemSetRating(int rating) override;
    void menuItemRotateClockwise() override;
    void menuItemRotateCounterClockwise() override;
    void menuItemRemoveFromTrash() override;
    void menuItemEmptyFromTrash() override;
    void menuItemEmptyTrash() override;
    bool validateMenuItem(const QString &action) const override;
    int menuItemState(const QString &action, int tag) const override;
    void showPhotoSingleImageView() override;
    void showBoxSingleImageView() override;
    void switchMainView(MainViewSwitch::View single) override;
    // The grids' and single views' own commands that the shell carries out.
    void showAlertWithType(const QString &type, const QVariantMap &extraUserInfo) override;
    void appendTagsToVisualSearch(const QList<TagPtr> &tags) override;
    void selectFileInFileManager(const QString &path) override;
    void locateLostPhoto(const PhotoPtr &photo) override;
    // The photo's cells in the photo grid, and the single views while they show it, are drawn again.
    void setNeedsDisplayForPhoto(const PhotoPtr &photo);
    // The photo grid is drawn again whole.
    void redrawPhotoGrid();

    SinglePhotoViews *singlePhotoViews() const { return m_singleViews.get(); }
    // The names offered on the face grid's unnamed faces.
    FaceSuggestionController *faceSuggestions() const { return m_suggestionController.get(); }
    // The views the presenter works on.
    const GridPlaces &places() const { return m_places; }
    // Tags are selected in the tag grid.
    bool tagsAreSelected() const;

    // --- The grids by role, as the shell asks them.
    using Grid = GridRole;
    // The grid a main view is (none for the single views, the loading and the set-up tabs), and the grid of a
    // bookmark.
    static std::optional<Grid> gridOf(MainViewSwitch::View view);
    static Grid gridOf(ShellHooks::Grid grid);
    // What the grid lists, in its order, and its selected cells.
    MUPhotoView::Items items(Grid grid) const;
    MUPhotoView::Items selectedItems(Grid grid) const;
    qsizetype count(Grid grid) const;
    // Where the grid stands: a bookmark taken now (null without the grid), one handed to it, and going back to it.
    std::shared_ptr<Record> takeBookmark(Grid grid);
    void setBookmark(Grid grid, const std::shared_ptr<Record> &record);
    void returnToBookmark(Grid grid);
    // The grid's scroll bar shows for a moment, as while the grid is scrolled; the grid scrolls to its top.
    void temporarilyScroll(Grid grid);
    void scrollToTop(Grid grid);
    // The grid's cells take the size its zoom slider chose.
    void setCellSize(Grid grid, double size);
    // The breadcrumb bar over the grids: the search it names began or ended; its buttons follow the selection.
    void searchStringChanged();
    void orientBreadCrumb();
    // The tagger's filmstrip holds a face; the photo mode's filmstrip is drawn again.
    bool taggerStripListsSomething() const;
    void redrawPhotoFilmstrip();

    // The photo grid, for the commands that reach it from outside (full screen, sharing, the command line):
    // what it lists, in its order, its cell count, and its selected cells.
    MUPhotoView::Items photoGridItems() const;
    qsizetype photoGridCount() const;
    IndexSet photoGridSelection() const;
    void setPhotoGridSelection(const IndexSet &indexes);
    // Every grid the user can see in the program's windows shows its pictures at full quality, nothing under way.
    static bool gridsDrawingSettled();

    // Hands each grid what it lists now, listing the whole library.
    void reloadGrids();
    // On the thread that read the library, while it is still that thread's own: the photos in the chosen
    // order and the lists of faces, for the first reload to hand the grids.
    void prepareOpenedLibrary(const std::vector<platform::SortDescriptor> &photoSort);
    // Hands the photo grid and the single views the photos that the search lets through, in the chosen order:
    // a new search or sort leaves the other grids as they are.
    void reloadPhotos();
    // Hands the tag grid the tags that the tag filter lets through.
    void reloadTags();
    // Photos were rated: where the photo grid is sorted or searched by rating they move to their places, or in or
    // out of the search, and the photos selected before stay selected.
    void followRatings();

protected:
    // Brings a reload that waits for its turn forward to the user's key or click: the key acts on the grid the
    // library makes now, not on one that the change has yet to reach.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTagging();
    // Coalesces the library's changes (announced on any thread) into one reload on the main thread.
    void scheduleReload();
    // Runs the reload that scheduleReload queued, unless it has run already.
    void reloadIfQueued();
    // On a change notice: follows what the library changed.
    void followLibrary();
    struct Prepared;
    void reloadEverything(std::unique_ptr<Prepared> prepared = nullptr);
    // The breadcrumb bar follows what the grids list: its tagging progress, and which buttons show.
    void updateBreadCrumb();
    // Moves the faces whose name changed in or out of the face grid and redraws their tags; answers
    // whether that was all the change there was.
    bool followRenamedFaces();
    // Whether the photo grid's search or order depends on the faces' names, or on the photos' ratings.
    bool photosFollowNames() const;
    bool photosFollowRatings() const;
    MUPhotoView *gridView(Grid grid) const;
    MUPhotoView::Items arrangedPhotos() const;
    MUPhotoView::Items libraryTags() const;
    static MUPhotoView::Items trashItems();

    GridsHost &m_host;
    MainViewSwitch &m_viewSwitch;
    const GridPlaces m_places;
    QPointer<PhotoView> m_photoGrid;
    QPointer<BoxView> m_boxGrid;
    std::unique_ptr<PhotoViewDelegate> m_photoController;
    std::unique_ptr<BoxViewDelegate> m_boxController;
    std::unique_ptr<FaceSuggestionController> m_suggestionController;
    QPointer<TagView> m_tagGrid;
    std::unique_ptr<TagContactsHooks> m_contacts;
    std::unique_ptr<TagViewDelegate> m_tagController;
    std::unique_ptr<GenericTagDelegate> m_searchTags;
    std::unique_ptr<SinglePhotoViews> m_singleViews;
    std::unique_ptr<LostPhotoLocator> m_locator;
    std::vector<platform::ObserverToken> m_observations;
    std::unique_ptr<LibraryChangeJournal> m_journal;
    mutable PhotoSearchIndex m_searchIndex; // kept between searches while the library stays as it is
    // What the photo grid and the two strips were last given.
    MUPhotoView::Items m_photos;
    MUPhotoView::Items m_stripFaces;
    std::unique_ptr<Prepared> m_prepared;
    bool m_everythingLoaded = false;
    std::atomic<bool> m_reloadQueued {false};
};
