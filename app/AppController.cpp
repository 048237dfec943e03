#include "AppController.h"

#include "AlertRecord.h"
#include "BreadCrumbButtons.h"
#include "ContactTokenFieldDelegate.h"
#include "ContactsManagerService.h"
#include "FaceDetectionDriver.h"
#include "FacesIconBadge.h"
#include "FileDropImport.h"
#include "FullScreenPresentationService.h"
#include "GroupSheet.h"
#include "HintWindows.h"
#include "IPhotoSynchronisationDriver.h"
#include "ImportDriver.h"
#include "ImportDriverService.h"
#include "LibraryCounts.h"
#include "MainGrids.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "ManagerArchiveAdapter.h"
#include "MenuCommands.h"
#include "MissingThumbnails.h"
#include "NamesReadDriver.h"
#include "PlaceDriver.h"
#include "PreferencesGuideService.h"
#include "PreviewPaneShell.h"
#include "ProgramFade.h"
#include "ShareTray.h"
#include "SharingManagerService.h"
#include "ShellGridsHost.h"
#include "ShellSharingHooks.h"
#include "SpeedDialWindow.h"
#include "TagSheets.h"
#include "ToolbarSegments.h"
#include "WorkerActivity.h"
#include "WorkerLaunchSteps.h"

#include <Application.h>
#include <ContactsArchive.h>
#include <ContactsManager.h>
#include <CorvaneManager.h>
#include <DesktopNotices.h>
#include <EncodedArchive.h>
#include <Image.h>
#include <ImageView.h>
#include <KXAlertBarController.h>
#include <KXButton.h>
#include <KXLeftColumn.h>
#include <KXViewShadow.h>
#include <KeyedArchiver.h>
#include <LibraryJournal.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <PrivateArchiveFile.h>
#include <ReplaceFile.h>
#include <SlideshowHooks.h>
#include <SlideshowManager.h>
#include <TextField.h>
#include <UserDefaults.h>
#include <platform/ui/Event.h>

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>

namespace {

AppController *sharedInstance = nullptr;

} // namespace

AppController::AppController()
{
    m_remote = std::make_unique<platform::RemoteControl>(this);
    m_remote->startListening();
    sharedInstance = this;
    // The contacts' and the sharing service's archives hold other people's names and addresses: for the user alone.
    m_writer = [](const QString &path, const platform::EncodedArchive &archive, QString *error) {
        const QString name = QFileInfo(path).fileName();
        const bool personal = name == QLatin1String("Contacts.data") || name == QLatin1String("CorvaneManager.data");
        return replaceFileAtomically(path, archive, error, personal ? 0600u : 0644u);
    };
    m_services.contacts = std::make_unique<ContactsManagerService>();
    m_services.sharing = std::make_unique<SharingManagerService>();
    m_services.presentation = std::make_unique<FullScreenPresentationService>(this);
    m_services.preferences = std::make_unique<PreferencesGuideService>(this);
    installManagers();
    m_sharingHooks = std::make_unique<ShellSharingHooks>(*this);
    m_contactTokens = std::make_unique<ContactTokenFieldDelegate>(*this);
    SharingShellHooks::install(m_sharingHooks.get());
    m_workerActivity = std::make_unique<WorkerActivity>();
    m_faceDetectionDriver = std::make_unique<FaceDetectionDriver>(workerHost(), *m_workerActivity);
    m_faceDetectionDriver->setDescribing(true);
    m_importDriver = std::make_unique<ImportDriver>(workerHost(), *m_workerActivity, *m_faceDetectionDriver);
    m_services.import = std::make_unique<ImportDriverService>(*m_importDriver);
    m_iPhotoDriver
        = std::make_unique<IPhotoSynchronisationDriver>(workerHost(), *m_workerActivity, *m_faceDetectionDriver);
    m_placeDriver = std::make_unique<PlaceDriver>(workerHost());
    m_namesReadDriver = std::make_unique<NamesReadDriver>(workerHost(), *m_workerActivity);
    m_missingThumbnails
        = std::make_unique<MissingThumbnails>([this](const PhotoPtr &photo) { setNeedsDisplayForPhoto(photo); });
    m_launchSteps = std::make_unique<WorkerLaunchSteps>(*this);
    ShellHooks::install(this);
    LibraryShellHooks::install(this);
    KXShellHooks::install(this);
}

AppController::~AppController()
{
    // A worker still running (a test that ends without quitting) must not outlive what it calls.
    stopWorkers();
    if (m_autosaveTimer)
        platform::MainThread::cancelDelayedPerform(m_autosaveTimer);
    if (m_preloadTimer)
        platform::MainThread::cancelDelayedPerform(m_preloadTimer);
    if (m_journalTimer)
        platform::MainThread::cancelDelayedPerform(m_journalTimer);
    m_journal.reset(); // what it was handed is written first
    if (m_describeTimer)
        platform::MainThread::cancelDelayedPerform(m_describeTimer);
    m_observations.clear();
    m_undoObservation.reset();
    m_previewPane.reset();
    m_shareTrayView.reset();
    m_toolbarSegments.reset();
    m_menuCommands.reset();
    m_tagSheets.reset();
    m_groupSheet.reset();
    m_speedDialWindow.reset();
    m_facesIconBadge.reset();
    m_grids.reset();
    platform::DesktopNotices::shared().setClickHandler(nullptr);
    m_alertBarController.reset();
    ShellHooks::install(nullptr);
    LibraryShellHooks::install(nullptr);
    if (&SharingShellHooks::current() == m_sharingHooks.get())
        SharingShellHooks::install(nullptr);
    if (m_fade && &FullScreenFade::current() == m_fade.get())
        FullScreenFade::install(nullptr);
    if (&SlideshowHooks::current() == &SlideshowManager::sharedManager())
        SlideshowHooks::install(nullptr);
    KXShellHooks::install(nullptr);
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

void AppController::installManagers()
{
    // Smart slideshows hear of the library's tags from the start. The contacts manager is installed here, filled
    // from the address book when the window wakes and merged with its archive once the library is open, so
    // archived contacts win over imported ones. The sharing manager is made only after the library has loaded
    // (its archive names library records) and reads its archive itself.
    SlideshowManager::registerCodableClasses();
    SlideshowHooks::install(&SlideshowManager::sharedManager());
    ContactsManager::install();
    m_services.slideshowArchive = std::make_unique<ManagerArchiveAdapter>(
        SlideshowManager::ArchiveFileName,
        [](QString *error) { return SlideshowManager::sharedManager().archivedData(error); },
        [](const QByteArray &bytes, QString *error) {
            return SlideshowManager::sharedManager().loadFromData(bytes, error);
        });
    m_services.contactsArchive = std::make_unique<ManagerArchiveAdapter>(
        ContactsArchive::ArchiveFileName,
        [](QString *error) {
            return platform::KeyedArchiver::archivedDataWithRootObject(ContactsManager::sharedInstance(), error);
        },
        [](const QByteArray &bytes, QString *error) {
            // Decoding answers the one instance: the archive merges into what the import put there.
            const QVariant root = PrivateArchiveFile::decodeRoot(bytes, error);
            if (root.isValid() && !platform::objectFromVariant<ContactsManager>(root)) {
                if (error)
                    *error = tr("the archive holds no contacts");
                return false;
            }
            return root.isValid();
        });
    m_services.sharingArchive = std::make_unique<ManagerArchiveAdapter>(
        CorvaneManager::ArchiveFileName,
        [](QString *error) {
            return platform::KeyedArchiver::archivedDataWithRootObject(CorvaneManager::sharedInstance(), error);
        },
        [](const QByteArray &, QString *error) {
            if (error)
                *error = tr("the sharing manager reads its archive when it is made");
            return false;
        });
}

AppController *AppController::sharedAppController()
{
    return sharedInstance;
}

bool AppController::importRunning() const
{
    return m_workerActivity->importing();
}

bool AppController::facialDetectionRunning() const
{
    return m_workerActivity->detecting();
}

void AppController::awakeFromNib(MainWindow *window)
{
    m_window = window;
    // The window's views are handed out once, here: to the grids' presenter and to the parts built into them.
    const GridPlaces places = window->gridPlaces();
    makeViewSwitch();
    setNeedsSavingMask(0);
    platform::DesktopNotices::shared().setClickHandler(
        [this](const QVariant &context) { desktopNoticeClicked(context); });
    m_kvoRedrawEnabled = true;
    m_workerActivity->setImporting(false);
    if (auto *presentation = dynamic_cast<FullScreenPresentationService *>(m_services.presentation.get()))
        m_previewPane = std::make_unique<PreviewPaneShell>(window, places, *presentation);
    m_services.presentation->setPreviewRevealShown(false, false);
    m_alertBarController = std::make_unique<KXAlertBarController>(window, this);
    showLoadLibraryAnimation(QString());
    m_services.contacts->importFromAddressBook();
    validateFileSystem();
    wireWindow();
    wireGrids(places);
    setupToolTips();
    setHeaderShadowsShown(true);
    m_fade = std::make_unique<ProgramFade>();
    FullScreenFade::install(m_fade.get());
    m_menuCommands = std::make_unique<MenuCommands>(this);
    m_menuCommands->setDisplayFade(&m_fade->displayFade());
    m_menuCommands->installMenuBar(window);
    BreadCrumbButtons::wire(*places.breadCrumbView, *m_menuCommands);
    m_toolbarSegments = std::make_unique<ToolbarSegments>(
        ToolbarSegments::Segments {window->tagTextButtons(), window->photoToolbarRating(), window->boxToolbarRating()},
        places, *m_menuCommands);
    window->previewButton()->setAction([this](platform::Control *) { m_menuCommands->menuItemPreview(); });
    // The mode switch: its photos half leaves the faces for the photos, its faces half the photos for the faces.
    window->viewModeButton()->setAction([this](platform::Control *sender) {
        // The half is the one clicked, wherever the pointer has gone since.
        const platform::Event *click = platform::Application::shared().currentEvent();
        const double x = click && click->window() == sender->window()
            ? sender->convertPointFromView(click->locationInWindow(), nullptr).x()
            : sender->mapFromGlobal(QCursor::pos()).x();
        const bool photosHalf = x < sender->frame().width() / 2;
        const bool showsPhotos = m_viewSwitch->isPhotoMode();
        const bool showsFaces = m_viewSwitch->isFaceMode();
        if (photosHalf ? !showsPhotos : !showsFaces)
            m_menuCommands->perform(MenuCommand::TaggingMode);
    });
    // The bottom strip's trash button shows or leaves the trash, as the View menu's Trash does.
    window->trashButton()->setAction([this, button = window->trashButton()](platform::Control *) {
        m_menuCommands->perform(MenuCommand::Trash, MenuSender::fromButton(button));
    });
    m_tagSheets
        = std::make_unique<TagSheets>(m_grids->places(), m_grids->tagViewDelegate(), gridsHost(), *m_contactTokens);
    wireTagWindows();
    wireSearch();
    wireSharing(places);
    scheduleTimers();
    // Made before the library's opening is queued: its first count runs before the library is read, on the
    // empty library, and not in the middle of the read; it counts again when the library announces itself.
    m_facesIconBadge = std::make_unique<FacesIconBadge>([this] { return untaggedFaceCount(); });
    platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
        if (self)
            self->initLibrary();
    });
}

ShellGridsHost &AppController::gridsHost()
{
    if (!m_gridsHost)
        m_gridsHost = std::make_unique<ShellGridsHost>(*this);
    return *m_gridsHost;
}

void AppController::wireTagWindows()
{
    m_groupSheet = std::make_unique<GroupSheet>(m_window);
    m_speedDialWindow = std::make_unique<SpeedDialWindow>(m_window);
}

void AppController::wireWindow()
{
    m_window->managedLibraryButton()->setAction([this](platform::Control *sender) { setManager(sender); });
    m_window->iPhotoLibraryButton()->setAction([this](platform::Control *sender) { setManager(sender); });
    // Closing the main window quits, through the same shutdown as Quit.
    connect(m_window, &platform::Window::willClose, this, [this] { terminate(); });
    // The breadcrumb bar takes the width of what it lies over: placed again once the column or the window has
    // taken a new size (after the views inside have followed).
    m_window->leftColumn()->setPostsFrameChangedNotifications(true);
    const auto placeBreadCrumbs = [this] {
        if (m_breadCrumbPlacementDue)
            return;
        m_breadCrumbPlacementDue = true;
        platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
            if (!self)
                return;
            self->m_breadCrumbPlacementDue = false;
            self->orientBreadCrumbView();
        });
    };
    connect(m_window->leftColumn(), &platform::View::frameDidChange, this, placeBreadCrumbs);
    connect(m_window, &platform::Window::didResize, this, placeBreadCrumbs);
    connect(&platform::Application::shared(), &platform::Application::didBecomeActive, this,
            [this] { applicationDidBecomeActive(); });
    connect(&platform::Application::shared(), &platform::Application::didResignActive, this,
            [this] { applicationWillResignActive(); });
    // The mode switch's picture follows the stored view.
    connect(m_viewSwitch.get(), &MainViewSwitch::changed, this, [this] {
        if (!m_kvoRedrawEnabled)
            return;
        const bool faces = m_viewSwitch->isFaceMode() || m_viewSwitch->isTrash();
        m_window->showModeSwitch(untaggedFaceCount() > 0 && !m_viewSwitch->isTrash(), faces);
    });
}

void AppController::observeLibrary()
{
    // Once, on the library that was opened: each announced change is handled once.
    ObjectManager &library = ObjectManager::sharedManager();
    for (const QString &key : {ObjectManager::PhotosKey, ObjectManager::BoxesKey, ObjectManager::TagsKey,
                               ObjectManager::GroupsKey, ObjectManager::EventsKey, ObjectManager::TrashKey})
        m_observations.push_back(
            library.observe(key, [this, key](const platform::KeyValueChange &) { libraryDidChange(key); }));
}

void AppController::libraryDidChange(const QString &key)
{
    ++m_libraryChangesHandled;
    // Every announced change of the library makes its archive due, so the next autosave keeps it.
    if (m_mayWriteLibrary && m_kvoRedrawEnabled)
        setNeedsSavingMask(needsSavingMask() | LibraryArchiveBit);
    // Faces detected, named, deleted or brought back by an undo change whether any wait for a name.
    if (key != ObjectManager::GroupsKey && key != ObjectManager::EventsKey)
        updateFaceModeImage();
}

void AppController::scheduleTimers()
{
    schedulePreloadTimer();
    scheduleAutosave();
}

void AppController::schedulePreloadTimer()
{
    // A repeating timer: thumbnail preloading acts only while the application is active.
    m_preloadTimer = platform::MainThread::performAfterDelay(PreloadInterval, [this] {
        if (platform::Application::shared().isActive())
            preloadThumbnailsForScrollingForActiveGridView();
        schedulePreloadTimer();
    });
}

bool AppController::pauseWatchForIPhotoImport() const
{
    // The lock is recursive: the thread that holds it gets it again, so only other threads see it held.
    if (!m_pauseWatchForIPhotoImportLock.tryLock())
        return true;
    m_pauseWatchForIPhotoImportLock.unlock();
    return false;
}

void AppController::setPauseWatchForIPhotoImport(bool pause)
{
    if (pause)
        m_pauseWatchForIPhotoImportLock.lock();
    else
        m_pauseWatchForIPhotoImportLock.unlock();
}
