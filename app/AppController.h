#pragma once

#include "GridRole.h"
#include "MainViewSwitch.h"
#include "ShellServices.h"
#include <SearchSort.h>

#include <ActionTarget.h>
#include <Clock.h>
#include <KXAlertBarControllerDelegate.h>
#include <KXAlertBarDelegate.h>
#include <KXShellHooks.h>
#include <LibraryShellHooks.h>
#include <ObserverToken.h>
#include <RemoteControl.h>
#include <ShellHooks.h>

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AlertExtraInfo;
class FaceDetectionDriver;
class ContactTokenFieldDelegate;
class FileDropImport;
struct GridPlaces;
class ShellGridsHost;
class WorkerActivity;
class WorkerHost;
class FacesIconBadge;
class GenericTagDelegate;
class HintWindows;
class KXViewShadow;
class IPhotoSynchronisationDriver;
class MissingThumbnails;
class NamesReadDriver;
class PlaceDriver;
class ImportDriver;
class KXAlertBar;
class LaunchSteps;
class KXAlertBarController;
class LibraryCounts;
class LibraryJournal;
class MainGrids;
class ShareTray;
class ShellSharingHooks;
class MainWindow;
class MUPhotoView;
class PreviewPaneShell;
class ManagerArchive;
class MenuCommands;
class TagSheets;
class GroupSheet;
class ToolbarSegments;
class SpeedDialWindow;
class ProgramFade;
class Photo;
class Record;
class Tag;
namespace platform {
class Control;
class EncodedArchive;
class TextFieldDelegate;
class UndoManager;
class View;
class Window;
} // namespace platform

// The application controller: one instance, made with the main window, reachable through
// sharedAppController(). Its work is split by concern:
//   AppController.cpp          creation, the start-up wiring of the main window, accessors
//   AppControllerLibrary.cpp   opening the library and the first-launch choice
//   AppControllerViews.cpp     the shell's steps of the view switch (MainViewSwitch owns which view is in
//                              front, the window carries the switch out), the breadcrumb bar, the garage door,
//                              the status line, the selection
//   AppControllerSearch.cpp    the search field, the visual-search tray and the photo grid's sort order
//   AppControllerSharing.cpp   the share tray's buttons and quick-add menu, autosharing, slideshow movies
//   AppControllerSaving.cpp    the package folders, saving the archives and autosave
//   AppControllerAlerts.cpp    which alert bar shows what, and what its button does
//   AppControllerDelegate.cpp  shutdown, activation, the remote control, notices and token fields
//   AppControllerWorkerHost.cpp what the workers ask of the shell (their bars, the saving mask, the grids
//                              around a batch) and the face-mode image
// The grids and single views are presented by MainGrids (grids()), the menu bar's commands by MenuCommands
// (menuCommands()), and the import, synchronisation and face-detection workers by their drivers, which report
// to the shell through the host and keep what runs in the activity record (workerActivity()).
class AppController : public QObject,
                      public platform::ActionTarget,
                      public platform::RemoteControlDelegate,
                      public KXAlertBarControllerDelegate,
                      public KXAlertBarDelegate,
                      public ShellHooks,
                      public LibraryShellHooks,
                      public KXShellHooks
{
    Q_OBJECT

public:
    // Mask bits of the archives.
    enum ArchiveBit : quint32 {
        LibraryArchiveBit = 2,
        ContactsArchiveBit = 4,
        SlideshowArchiveBit = 8,
        SharingArchiveBit = 16,
        AllArchives = 0xffffffffu,
    };
    static constexpr double AutosaveInterval = 310.0;
    // The contacts', smart slideshows' and sharing archives are looked at this often and written when they
    // changed (less often when encoding them takes long).
    static constexpr double ManagerArchivesCheckInterval = 1.0;
    // A journal that has grown past this many bytes no save holds yet is ended by a save of the whole library,
    // so that a start never has much to replay.
    static constexpr quint64 JournalBytesBeforeFullSave = quint64(64) << 20;
    // Seconds after a face was drawn or cut again before it is described.
    static constexpr double DescribeDelay = 2.0;
    static constexpr double PreloadInterval = 300.0;
    static constexpr int DriftThreshold = 100;
    static constexpr int SavingPanelPhotoThreshold = 2000;
    // How long a quit waits for a running upload before it saves regardless.
    static constexpr double UploadWaitAtQuit = 30.0;

    // Writes an archive file; the program's writes a temporary file and renames it over the path.
    using ArchiveWriter
        = std::function<bool(const QString &path, const platform::EncodedArchive &archive, QString *error)>;

    // --- Creation
    AppController();
    ~AppController() override;
    static AppController *sharedAppController();

    // What the window says once the library is open when the library's lock file could not be used (see
    // LibraryLock::take); nothing when empty.
    void setLibraryUnlocked(const QString &message) { m_libraryUnlocked = message; }

    // Wires the main window (the set-up steps of the loaded window); initLibrary follows on the next turn.
    void awakeFromNib(MainWindow *window);
    MainWindow *mainWindow() const { return m_window; }

    // The parts other subsystems build, each behind a small interface (ShellServices.h).
    struct Services
    {
        std::unique_ptr<ContactsService> contacts;
        std::unique_ptr<SharingService> sharing;
        std::unique_ptr<PresentationService> presentation;
        std::unique_ptr<PreferencesService> preferences;
        std::unique_ptr<ImportService> import;
        // The contacts, smart-slideshow and sharing managers' archives, by mask bit.
        std::unique_ptr<ManagerArchive> contactsArchive;
        std::unique_ptr<ManagerArchive> slideshowArchive;
        std::unique_ptr<ManagerArchive> sharingArchive;
    };
    Services &services() { return m_services; }

    // --- Opening the library
    enum class StartOutcome {
        Pending,
        LibrarySetup, // first launch, or nothing in the library
        RestoredView, // the stored main view, with the import panel, detection or synchronisation next
        QuitWithoutSaving // the library could not be read and the user did not open a backup
    };
    void initLibrary();
    StartOutcome startOutcome() const { return m_startOutcome; }
    QString libraryLoadError() const { return m_libraryLoadError; }
    void setManager(platform::Control *sender);
    void showLibrarySetupView();
    void showLoadLibraryAnimation(const QString &text);
    bool isFirstAppLaunch() const { return m_isFirstAppLaunch; }
    void setIsFirstAppLaunch(bool first) { m_isFirstAppLaunch = first; }
    // What the next step after opening starts; the controller's own workers until other steps are handed in.
    void setLaunchSteps(std::unique_ptr<LaunchSteps> steps);

    // --- The import, iPhoto synchronisation and face-detection workers
    // What runs: the one answer to "is a worker running?".
    WorkerActivity &workerActivity() const { return *m_workerActivity; }
    // The face-mode image follows the views and the faces waiting for a name, on the next turn and once for any
    // number of requests until then (MainWindow::showFaceMode).
    void updateFaceModeImage();
    // The one entry of an import, for the import panel's choice, "--import" and files dropped on the window. The
    // files and folders join an import under way, else one starts for them; a running face detection makes way,
    // and the stored main view shows. Dropped files are refused while an import runs: a drag says so as it
    // hovers, and is not taken.
    enum class ImportOrigin { Chosen, Dropped };
    void importPaths(const QStringList &paths, ImportOrigin origin);
    bool refusesImport(ImportOrigin origin) const;
    ImportDriver &importDriver() const { return *m_importDriver; }
    IPhotoSynchronisationDriver &iPhotoSynchronisationDriver() const { return *m_iPhotoDriver; }
    FaceDetectionDriver &faceDetectionDriver() const { return *m_faceDetectionDriver; }
    PlaceDriver &placeDriver() const { return *m_placeDriver; }
    NamesReadDriver &namesReadDriver() const { return *m_namesReadDriver; }

    // --- Main views
    // Which view is in front, and the switch between them (made with the window).
    MainViewSwitch &viewSwitch() const { return *m_viewSwitch; }
    // The chrome's questions, answered by the switch.
    bool isPhotoView() const override;
    bool isBoxView() const override;
    bool isSingleImageView() const override;
    bool isTaggerView() const override;
    bool isTrashView() const override;
    bool isPreviewShown() const override { return m_services.presentation->previewRevealShown(); }
    void filmstripStep(bool forward) override;
    void deletePhoto() override;
    // The breadcrumb bar's trash button: the active grid deletes its selection, as its Delete key does.
    void deleteBackward() override;
    void filmstripWindowDidResize() override;
    void showPhotoGridView() override;
    // The photo grid in front with these photos selected (those it lists); the map's pins choose them.
    void selectPhotosInPhotoGrid(const QList<std::shared_ptr<Photo>> &photos);
    void showBoxGridView() override;
    void showPhotoSingleImageView();
    void showBoxSingleImageView();
    // Goes back to the stored view; leaving a single view (PhotoSingle or FaceSingle) picks that mode's grid.
    void switchMainView(std::optional<MainViewSwitch::View> fromSingle = std::nullopt);
    void toggleTrashMode();
    void orientBreadCrumbView() override;
    // The breadcrumb bar's questions about the active view.
    bool activeViewHasContent() const override;
    bool trashButtonEnabled() const override;
    bool rotateButtonEnabled() const override;
    QString singlePhotoName() const override;
    bool garageDoorShown() const { return m_garageDoorShown; }
    void setGarageDoorShown(bool shown);
    // Gives the main window's buttons their hint bubbles.
    void setupToolTips();
    // Shows or hides the four shadows under the window's header (made on first use).
    void setHeaderShadowsShown(bool shown);
    const std::vector<std::unique_ptr<KXViewShadow>> &headerShadows() const { return m_headerShadows; }
    HintWindows *hintWindows() const { return m_hintWindows.get(); }
    void updateColumns();
    void updateStatusText();
    void breakEventLoop();
    // The photo grid's or the face grid's thumbnail store, whichever grid is in front, is read in the
    // background so that scrolling finds its pictures in the file cache.
    void preloadThumbnailsForScrollingForActiveGridView();
    // The photo the single-photo view or the tagger shows while it is the active view.
    std::shared_ptr<Photo> singleViewPhoto() const;
    // Selection questions.
    QList<std::shared_ptr<Photo>> photosSelected() const override;
    bool photosAreSelected() const;
    bool singlePhotoIsSelected() const;
    QList<std::shared_ptr<Photo>> selectedExistingPhotos() const;
    bool allSelectedPhotosEitherExistOrDontExist() const;
    QString pluralPhotosStringIfNecessary() const;
    // The grids of the main window with their controllers, fed from the library.
    void wireGrids(const GridPlaces &places);
    // How many announced changes of the library the controller has handled.
    int libraryChangesHandled() const { return m_libraryChangesHandled; }
    // The presenter of the grids and single views (none before the window is wired).
    MainGrids *grids() const { return m_grids.get(); }

    // --- Menus: the commands of the menu bar and their validation (MenuCommands.cpp)
    MenuCommands *menuCommands() const { return m_menuCommands.get(); }
    // The tag editor and the new-tag sheet.
    TagSheets *tagSheets() const { return m_tagSheets.get(); }
    // The tag groups sheet and the speed-dial window of the Tags menu.
    GroupSheet *groupSheet() const { return m_groupSheet.get(); }
    SpeedDialWindow *speedDialWindow() const { return m_speedDialWindow.get(); }
    // --- Search, filter and sort
    QString searchString() const { return m_searchString; }
    // The search field's text as the user types it.
    void setSearchString(const QString &text);
    // Rebuild the photo or tag filter. The search text counts whatever the search type says when the
    // text itself changed, otherwise only for the grids the search type names.
    void filterPhotos(bool searchTextChanged = false);
    void filterTags(bool searchTextChanged = false);
    void sortPhotos();
    void sortPhotosByObjectId();
    const std::optional<SearchCondition> &photoFilterPredicate() const { return m_photoFilter; }
    const std::optional<SearchSort::TagFilter> &tagFilterPredicate() const { return m_tagFilter; }
    const std::vector<platform::SortDescriptor> &photoSortDescriptors() const { return m_photoSort; }
    // The people in the visual-search tray and in the share tray: each tray's own list (both are there once the
    // window is wired).
    GenericTagDelegate &visualSearchTray() const;
    GenericTagDelegate &shareTray() const;
    bool isSearching() const override;
    void clearSearch() override;

    // --- Sharing tray and presentation hooks
    // The valid addresses of the tray's people and of the typed tokens, each once, in that order.
    static QStringList shareAddresses(const QList<std::shared_ptr<Tag>> &people, const QStringList &tokens);
    // The tray's buttons by tag: 0 and 1 close the tray, 2 shares the selected photos with the tray's people
    // and the typed addresses, then closes it. A share that cannot go out as asked (a typed entry that is no
    // address, or nobody to share with) leaves the tray as it is and answers why; otherwise the answer is empty.
    QString shareCloseButtons(int buttonTag, bool enabled, const QStringList &typedAddresses);
    // The typed entries that are not e-mail addresses.
    static QStringList invalidAddresses(const QStringList &tokens);
    // The tray in the main window (none before the window is wired).
    ShareTray *shareTrayView() const { return m_shareTrayView.get(); }
    QStringList shareQuickAddValues() const;
    // Adds the people of the quick-add menu's item at the index to the share tray.
    void shareQuickAdd(int index);
    void setAutosharingPhotos(bool autosharing);
    void cancelExportMetadata() { m_cancelExportMetadata = true; }
    bool exportMetadataCancelled() const { return m_cancelExportMetadata; }
    // Closes the share tray (the share command's own work); nothing while no tray is there.
    void closeShareTray();
    // How the share tray closes once a share has gone out or was left (nothing without a tray).
    void setShareTrayCloser(std::function<void()> close) { m_closeShareTray = std::move(close); }
    // Hands a movie job to the movie exporter: the movie's path, the slideshow settings' index and the pictures.
    using MovieExport = std::function<void(const QString &path, int slideshowIndex, const QStringList &pictures)>;
    void setMovieExportForTesting(MovieExport exporter) { m_movieExport = std::move(exporter); }
    void saveQuickTimeMovie(const QString &path);
    // The photo grid's selected photos (or all of them) as a movie, whichever view shows.
    void savePhotoGridAsMovie(const QString &path);

    // --- Saving
    static QString libraryDir();
    // Makes the package's folders; one that cannot be made is told once the library is open.
    void validateFileSystem();
    // True when everything due was written (or nothing was due). A write that fails keeps the previous file
    // and its archive due; the user is told once for each new cause (at quit, the quit's panel tells).
    bool saveArchives(quint32 mask, bool showSavingHUD);
    // An import or an iPhoto synchronisation has ended: what it changed is written at once rather than with
    // the next autosave, so that a crash or a kill right after it loses nothing. Main thread.
    bool saveWhenWorkerEnds(const QString &workerAlertType);
    quint32 needsSavingMask() const;
    void setNeedsSavingMask(quint32 mask);
    void saveLibraryStats();
    // Notes what the contacts, smart-slideshow and sharing archives hold as the library opens, so that a save
    // writes only those that changed since.
    void rememberArchivesAsOpened();
    void autosaveArchives();
    void setAutosavingLibrary(bool autosaving);
    bool autosavingLibrary() const { return m_autosavingLibrary; }
    void blockUntilAutosavingHasFinished();
    bool autosaveScheduled() const { return m_autosaveTimer != 0; }
    // The library's change journal, while a library that may be written is open.
    LibraryJournal *libraryJournal() const { return m_journal.get(); }
    void setArchiveWriterForTesting(ArchiveWriter writer) { m_writer = std::move(writer); }
    void setJournalBytesBeforeFullSaveForTesting(quint64 bytes) { m_journalBytesBeforeFullSave = bytes; }
    // The last failed write, empty after a save that wrote everything.
    QString lastSaveError() const { return m_lastSaveError; }
    // Why the last save's first file failed ("the library's disk is full"); empty after a save that succeeded.
    QString lastSaveCause() const { return m_lastSaveCause; }
    int untaggedFaceCount() const;
    // How many photos the photo grid shows (a search narrows them).
    qsizetype photoGridCount() const;

    // --- Alerts
    // Announces alertRaised() first, then lets the alert policy decide whether and how the alert shows.
    void showAlertWithType(const QString &type, std::shared_ptr<AlertExtraInfo> extraUserInfo = nullptr);
    void closeAlertsOfSpecificAlertType(const QString &type);
    void closeActiveAlertIfOfSpecificAlertType(const QString &type);
    std::shared_ptr<KXAlertBar> queuedAlertWithSpecificType(const QString &type) const;
    void didAddPhotosToShareQueueWhileAlreadySharing(unsigned count);
    void updateSharingAlertProgressWithAlertBar(KXAlertBar *bar);
    KXAlertBarController *alertBarController() const { return m_alertBarController.get(); }

    // --- Application and window delegate
    bool applicationShouldTerminate();
    // Shuts down as a quit from the menu does, then leaves the event loop.
    void terminate();
    // A quit asked for while the library is being read waits for the end of the load; true when deferred.
    bool deferQuitWhileOpening();
    bool deferQuitWhileSaving();
    // Stops the import, synchronisation and detection workers after their current item and waits for their
    // threads to end, so that nothing they call goes away under them.
    void stopWorkers();
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    platform::UndoManager &windowWillReturnUndoManager();
    int currentRemoteView() const { return m_currentRemoteView; }
    void setCurrentRemoteView(int view) { m_currentRemoteView = view; }
    bool sendRemoteButtonEvent(int button, bool pressedDown, platform::RemoteControl *remote) override;
    void desktopNoticeClicked(const QVariant &context);

    // Token fields (tag 0 names, 1 groups, 2 e-mails, 3 mobiles, 4 streets, 5 cities, 6 states, 7 ZIP codes,
    // 8 countries).
    QStringList tokenFieldCompletions(int fieldTag, const QString &substring) const;
    QVariant tokenFieldRepresentedObject(int fieldTag, const QString &editingString);
    QString tokenFieldDisplayString(int fieldTag, const QVariant &representedObject) const;

    // --- Flags
    // The library's questions about the workers, answered by the activity record.
    bool importRunning() const override;
    bool facialDetectionRunning() const override;
    bool kvoRedrawEnabled() const { return m_kvoRedrawEnabled; }
    void setKvoRedrawEnabled(bool enabled) override { m_kvoRedrawEnabled = enabled; }
    bool pauseWatchForIPhotoImport() const;
    void setPauseWatchForIPhotoImport(bool pause);

    // --- Library hooks
    // The photo's cells in the photo grid, and the single views while they show it, are drawn again. Any thread.
    void setNeedsDisplayForPhoto(const std::shared_ptr<Photo> &photo) override;
    // The grids' bookmarks, saved with the library. Taken on the main thread (elsewhere the last one taken
    // stands); a library being read hands its bookmarks over on its own thread, and the grids return to them
    // once it is open.
    void bookmarkCurrent(Grid grid) override;
    std::shared_ptr<Record> bookmark(Grid grid) const override;
    void setBookmark(Grid grid, const std::shared_ptr<Record> &record) override;
    // The scroller of the photo or face grid in front shows itself, as while the user scrolls.
    void temporarilyScrollVisibleGrid() override;
    void incompatibleLibrary() override;
    void facesToDescribe() override;
    // The view that shows the photo is redrawn; the "Detecting faces" alert counts the faces and shows how
    // much of the queue is done.
    void detectedFacesAdded(const std::shared_ptr<Photo> &photo, qint64 added, qint64 queued) override;
    // The queued "Detecting faces" alert's total and found counts; false when no such alert is queued.
    bool detectingFacesAlertCounts(qint64 *total, qint64 *found) const;
    // Stores the new found count and shows the progress (0..1) on the alert's view.
    void updateDetectingFacesAlert(qint64 found, float progress);

    // Plays a feedback sound ("photo_click", "box_click", "tag_land") while the sound preference is on.
    void playFeedbackSound(const QString &name);

    // --- Alert-bar delegate
    void positionAlertBar(KXAlertBar *bar, QPointF *origin, float *width) override;
    void alertBarWillShiftOpen(KXAlertBar *bar, KXAnimation *animation) override;
    void alertBarWillShiftClose(KXAlertBar *bar, KXAnimation *animation) override;
    void alertBarWillOpen(KXAlertBar *bar) override;
    void alertBarWillClose(KXAlertBar *bar) override;
    void buttonOneWasPressedForAlertBar(KXAlertBar *bar) override;

signals:
    // The active view was announced again (after every switch, also to the view already shown).
    void isPhotoViewAnnounced();
    // The status line under the photos was written again.
    void statusTextUpdated();
    // An alert of the type was raised (main thread), before the alert policy decides whether it shows: for
    // whoever waits for an outcome, such as the command line's share.
    void alertRaised(const QString &type);

private:
    void wireWindow();
    void wireTagWindows();
    void wireSearch();
    void wireSharing(const GridPlaces &places);
    // The grid's selected photos, or all of its photos, as a movie; every photo of the library without a grid
    // (or with a view that is no grid).
    void exportMovieOfGrid(const QString &path, std::optional<GridRole> grid);
    // The switch between the main views, carried out by the window with the shell's steps
    // (AppControllerViews.cpp).
    void makeViewSwitch();
    void showGuideFor(MainViewSwitch::View view);
    // What the workers ask of the shell (AppControllerWorkerHost.cpp); made on first use.
    class ShellWorkerHost;
    struct ShellWorkerHostDeleter
    {
        void operator()(ShellWorkerHost *host) const;
    };
    WorkerHost &workerHost();
    // What the grids, the share tray and the tag sheets ask of the shell; made on first use.
    ShellGridsHost &gridsHost();
    // Photos dropped on the welcome view of a new library answer its question as its import button does: a
    // library of Corvane's own.
    void importDroppedOnWelcome(const QStringList &paths);
    void showGuideStepOnce(const char *flag, int step);
    void applyPhotoFilter(std::optional<SearchCondition> filter);
    // The visual-search tray's people; none before the window is wired.
    QList<std::shared_ptr<Tag>> visualSearchTags() const;
    void scheduleTimers();
    void schedulePreloadTimer();
    void observeLibrary();
    void libraryDidChange(const QString &key);
    // Makes in the background the thumbnails that the opened library's photos lack.
    void makeMissingThumbnails();
    void userUndidLastAction();
    // The import's "Put Back": the photos of these identifiers that are still in the trash go back to the library.
    void putBackPhotos(const QVariantList &photoIds);
    void setupAnimation(KXAnimation *animation, KXAlertBar *bar, bool opening);
    bool openLibraryFile(const QString &folder);
    // The photos' order as the user chose it.
    std::vector<platform::SortDescriptor> chosenPhotoSort() const;
    // Made on first use.
    LibraryCounts &libraryCounts() const;
    // On the thread that read the library, while it is still that thread's own.
    void prepareOpenedLibrary(const std::vector<platform::SortDescriptor> &photoSort);
    bool recoverFromUnreadableLibrary(const QString &reason, bool backupExists);
    // The library file is gone though the package holds its photos' files or a kept copy of the library: the user
    // hears it and opens the newest kept copy, starts a new library or quits. Answers false for a quit, which
    // writes nothing.
    bool answerMissingLibrary(const QStringList &keptCopies, int photoFiles);
    void finishOpening();
    void tellRenumberedRecords();
    void scheduleAutosave();
    // The journal (see LibraryJournal) begins once the library is open, and takes its changes every
    // LibraryJournal::kIntervalMs.
    void startJournal();
    void recordJournal();
    // Writes the contacts', smart slideshows' and sharing archives that changed since they were last written
    // or read, when their time to be looked at has come.
    void saveChangedManagerArchives();
    void rememberManagerArchivesSeen();
    QHash<quint32, QByteArray> managerArchiveDigests(quint32 bits) const;
    // One pass of a save: snapshots of what is due taken here, encoded and written on a worker while the event
    // loop turns. Answers the bits written, and sets those whose archive failed.
    quint32 savePass(quint32 due, bool libraryMayHaveChanged, bool panel, QStringList *failures, quint32 *failed);
    bool writeArchive(const QString &filename, const platform::EncodedArchive &archive, QStringList *failures);
    void tellSaveFailure(const QStringList &failures);
    void tellUnmadeFolder();
    // Said as the library opens when its disk is read-only or full, or its folder not the user's to write; false
    // when there was nothing to say.
    bool tellUnwritableLibrary();
    // At quit, after a save that failed: shows the main window again with a panel that names what could not
    // be saved and why; true when the user chose "Try Again". A signal (terminate) closes it as "Quit Without
    // Saving".
    bool askToTryAgainAfterFailedSave();
    void installManagers();
    // Gives the grids the bookmarks the library was read with; they return to them on the next turn.
    void restoreBookmarks();

    MainWindow *m_window = nullptr;
    Services m_services;
    std::unique_ptr<WorkerActivity> m_workerActivity; // outlives the drivers and the menu commands
    std::unique_ptr<ShellWorkerHost, ShellWorkerHostDeleter> m_workerHost; // outlives the drivers
    std::unique_ptr<ShellGridsHost> m_gridsHost; // outlives the grids, tray and sheets
    // What the user types into the token fields of the share tray and the tag sheets, from the contacts.
    std::unique_ptr<ContactTokenFieldDelegate> m_contactTokens; // outlives the tray and the sheets
    std::unique_ptr<FaceDetectionDriver> m_faceDetectionDriver;
    std::unique_ptr<ImportDriver> m_importDriver;
    std::unique_ptr<IPhotoSynchronisationDriver> m_iPhotoDriver;
    std::unique_ptr<PlaceDriver> m_placeDriver;
    std::unique_ptr<NamesReadDriver> m_namesReadDriver;
    std::unique_ptr<LaunchSteps> m_launchSteps;
    std::function<void()> m_closeShareTray;
    std::unique_ptr<MissingThumbnails> m_missingThumbnails;
    std::unique_ptr<KXAlertBarController> m_alertBarController;
    std::unique_ptr<platform::RemoteControl> m_remote;
    std::vector<platform::ObserverToken> m_observations;
    platform::ObserverToken m_undoObservation;

    StartOutcome m_startOutcome = StartOutcome::Pending;
    QString m_libraryLoadError;
    bool m_incompatibleLibrary = false;
    bool m_isFirstAppLaunch = false;
    quint32 m_unreadableArchives = 0; // manager archives that failed to load are never written over
    bool m_mayWriteLibrary = false; // only once a library was opened (never over one that failed to load)
    bool m_garageDoorShown = false;
    QString m_searchString;
    std::optional<SearchCondition> m_photoFilter;
    std::optional<SearchSort::TagFilter> m_tagFilter;
    std::vector<platform::SortDescriptor> m_photoSort;
    std::unique_ptr<ShareTray> m_shareTrayView;
    std::unique_ptr<platform::TextFieldDelegate> m_searchFieldDelegate;
    std::atomic<bool> m_cancelExportMetadata {false};
    MovieExport m_movieExport;
    std::unique_ptr<MainViewSwitch> m_viewSwitch;
    std::unique_ptr<MainGrids> m_grids;
    std::unique_ptr<FileDropImport> m_welcomeDrop;
    std::unique_ptr<TagSheets> m_tagSheets;
    std::unique_ptr<GroupSheet> m_groupSheet;
    bool m_breadCrumbPlacementDue = false;
    // The bar saying that places cannot be named showed (once a run).
    bool m_placesNotNamedSaid = false;
    std::unique_ptr<SpeedDialWindow> m_speedDialWindow;
    std::unique_ptr<FacesIconBadge> m_facesIconBadge;
    std::unique_ptr<HintWindows> m_hintWindows;
    std::vector<std::unique_ptr<KXViewShadow>> m_headerShadows;
    std::unique_ptr<ShellSharingHooks> m_sharingHooks;
    std::unique_ptr<ProgramFade> m_fade; // outlives the menu commands, which use it
    std::unique_ptr<MenuCommands> m_menuCommands;
    std::unique_ptr<ToolbarSegments> m_toolbarSegments; // goes before the menu commands, which it tells
    std::unique_ptr<PreviewPaneShell> m_previewPane;
    int m_currentRemoteView = -1;

    std::atomic<bool> m_kvoRedrawEnabled {false};
    int m_libraryChangesHandled = 0;
    // While a search is worked out, the status line is written once at its end.
    int m_statusTextHeld = 0;
    bool m_statusTextDue = false;
    // The searches and the order of the photos are set without reloading the grids (the opening reloads
    // them once, when all three are set).
    bool m_gridReloadsHeld = false;
    mutable std::unique_ptr<LibraryCounts> m_libraryCounts;
    mutable QRecursiveMutex m_pauseWatchForIPhotoImportLock;
    mutable QMutex m_bookmarkLock;
    std::weak_ptr<Record> m_bookmarks[3]; // by Grid, guarded by m_bookmarkLock

    // Saving
    mutable QMutex m_maskLock;
    quint32 m_needsSavingMask = 0;
    quint32 m_numPhotos = 0, m_numBoxes = 0, m_numTags = 0, m_numUntagged = 0;
    quint64 m_libraryFingerprint = 0;
    // The digest of each manager archive as it was read or last written, by its bit.
    QHash<quint32, QByteArray> m_archiveDigests;
    // The user heard as the library opened that its changes cannot be kept.
    bool m_unwritableToldAtOpen = false;
    // The counts and fingerprint of the library as it was read, taken by the reading thread.
    struct LibraryStats
    {
        quint32 photos = 0, boxes = 0, tags = 0, untagged = 0;
        quint64 fingerprint = 0;
    };
    std::optional<LibraryStats> m_openedStats;
    std::unique_ptr<LibraryCounts> m_openedCounts; // made with them
    bool m_saving = false;
    std::atomic<bool> m_autosavingLibrary {false};
    platform::Clock::TimerId m_autosaveTimer = 0;
    std::unique_ptr<LibraryJournal> m_journal;
    platform::Clock::TimerId m_journalTimer = 0;
    QString m_journalErrorTold;
    double m_nextManagerArchivesCheck = 0;
    quint64 m_journalBytesBeforeFullSave = JournalBytesBeforeFullSave;
    double m_nextFullSaveForJournal = 0;
    // The manager archives' digests as last looked at (from the end of the opening on).
    QHash<quint32, QByteArray> m_managerArchivesSeen;
    // Manager archives whose write failed: left to the autosave, which tries again and says why.
    quint32 m_managerArchivesLeftToAutosave = 0;
    platform::Clock::TimerId m_preloadTimer = 0;
    platform::Clock::TimerId m_describeTimer = 0; // faces drawn or cut again are described once it fires
    ArchiveWriter m_writer;
    QString m_lastSaveError;
    QString m_lastSaveCause;
    QString m_unmadeFolder; // the first package folder validateFileSystem could not make
    QString m_libraryUnlocked; // why no lock keeps a second Corvane off the library
    bool m_quitting = false;
    bool m_terminated = false;
    bool m_askingAfterFailedSave = false;
    bool m_failedSavePanelClosedBySignal = false;
    bool m_quitWhenOpened = false;
    bool m_quitWhenSaved = false;
};
