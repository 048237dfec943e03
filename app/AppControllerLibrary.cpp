// Opening the library at start-up, and the first-launch choice between a library of our own and an
// iPhoto library.
#include "AppController.h"
#include "LaunchSteps.h"
#include "PlaceDriver.h"

#include "AlertRecord.h"
#include "FaceDetectionDriver.h"
#include "IPhotoSynchronisationDriver.h"
#include "LibraryCounts.h"

#include "LibraryLoadingIndicator.h"
#include "LibraryOpening.h"
#include "MainGrids.h"
#include "MainTabView.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "ManagerArchive.h"
#include "PreviewPaneShell.h"
#include "WorkerActivity.h"

#include <AlertPanel.h>
#include <Button.h>
#include <ContactsArchive.h>
#include <ContactsManager.h>
#include <CorvaneManager.h>
#include <KXButton.h>
#include <KXSlideshowPlaylistTableView.h>
#include <LibraryArchive.h>
#include <LibraryFingerprint.h>
#include <LibraryFolders.h>
#include <LibraryJournal.h>
#include <MUPhotoView.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <PreviewController.h>
#include <PrivateArchiveFile.h>
#include <PropertyList.h>
#include <Sentence.h>
#include <TextField.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The last word before a quit that leaves the library as it is.
void tellQuitWithoutChanges(const QString &message, const QString &why)
{
    platform::AlertPanel failed;
    failed.setAlertStyle(platform::AlertPanel::CriticalAlertStyle);
    failed.setMessageText(message);
    failed.setInformativeText(platform::Sentence::of(why) + QLatin1Char('\n')
                              + QCoreApplication::translate("AppController", "Corvane will quit without changing it."));
    failed.addButtonWithTitle(QCoreApplication::translate("AppController", "Quit"));
    failed.runModal();
}

} // namespace

void AppController::initLibrary()
{
    const QString dir = libraryDir();
    const QString libraryFile = LibraryArchive::libraryFilePath(dir);
    const QString backupFolder = QDir(dir).absoluteFilePath(QLatin1String(LibraryArchive::kBackupFolder));
    const bool libraryExists = QFileInfo::exists(libraryFile);
    const bool backupExists = QFileInfo::exists(LibraryArchive::libraryFilePath(backupFolder));
    // What a package whose library file is gone may still hold: copies of the library kept beside it (newest first),
    // and its photos' files.
    QStringList keptCopies;
    int photoFiles = 0;
    if (!libraryExists && !backupExists) {
        for (const QFileInfo &copy : QDir(dir).entryInfoList(
                 {QLatin1String(LibraryArchive::kLibraryFilename) + QStringLiteral(".*")}, QDir::Files, QDir::Time))
            keptCopies << copy.absoluteFilePath();
        photoFiles = int(QDir(LibraryFolders::originalDir()).entryList(QDir::Files | QDir::System).size());
    }

    // Without a library and without a copy left in Backup by an interrupted save, this is the first launch and
    // the library starts empty (the object manager is empty until something is read into it).
    // A library whose file was never written may still have its journal: it opens from that.
    const bool journalExists
        = !QDir(LibraryJournal::folder(dir)).entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty();
    m_isFirstAppLaunch = !libraryExists && !backupExists && !journalExists;
    if (!m_isFirstAppLaunch) {
        if (defaults().stringForKey(QStringLiteral("updated_now")) != QLatin1String("KX"))
            defaults().setBool(false, QStringLiteral("EnableHandHolding"));
        m_window->makeKeyAndOrderFront();
    }
    defaults().setObject(QStringLiteral("KX"), QStringLiteral("updated_now"));

    bool opened = true;
    m_kvoRedrawEnabled = false;
    if (libraryExists)
        opened = openLibraryFile(dir) || recoverFromUnreadableLibrary(m_libraryLoadError, backupExists);
    else if (backupExists)
        opened = openLibraryFile(backupFolder) || recoverFromUnreadableLibrary(m_libraryLoadError, false);
    else if (journalExists)
        opened = openLibraryFile(dir) || recoverFromUnreadableLibrary(m_libraryLoadError, false);
    else if (!keptCopies.isEmpty() || photoFiles > 0)
        opened = answerMissingLibrary(keptCopies, photoFiles);
    m_kvoRedrawEnabled = true;
    m_window->libraryProgress()->setFraction(-1.0);
    if (!opened) {
        // Nothing may be written: the user's library stays exactly as it is on disk.
        m_startOutcome = StartOutcome::QuitWithoutSaving;
        m_terminated = true;
        platform::MainThread::performOnNextTurn([] { QCoreApplication::exit(1); });
        return;
    }
    m_mayWriteLibrary = true;
    tellUnmadeFolder();
    startJournal();
    if (!m_libraryUnlocked.isEmpty())
        showAlertWithType(AlertType::LibraryNotLocked,
                          std::make_shared<AlertExtraInfo>(QVariantMap {{AlertKey::Message, m_libraryUnlocked}}));
    finishOpening();
    if (m_quitWhenOpened)
        platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
            if (self)
                self->terminate();
        });
}

bool AppController::openLibraryFile(const QString &folder)
{
    m_incompatibleLibrary = false;
    m_libraryLoadError.clear();
    // The window stays alive while the library is read; the loading bar shows the progress.
    return LibraryOpening::run(folder, &m_libraryLoadError, m_window->libraryProgress(),
                               [this, photoSort = chosenPhotoSort()] { prepareOpenedLibrary(photoSort); })
        == LibraryArchive::LoadResult::Loaded;
}

void AppController::prepareOpenedLibrary(const std::vector<platform::SortDescriptor> &photoSort)
{
    // Whole passes over a library of a million photos and their faces take seconds: here they are made while the
    // main thread goes on drawing the window, and nothing can change the library until it is handed over.
    // The counts are kept apart until the main thread takes them over (saveLibraryStats).
    const ObjectManager &library = ObjectManager::sharedManager();
    m_openedCounts = std::make_unique<LibraryCounts>();
    m_openedStats = LibraryStats {quint32(library.photos().count()), quint32(library.boxes().count()),
                                  quint32(library.tags().count()), quint32(m_openedCounts->current().untaggedFaces),
                                  LibraryFingerprint::compute(library)};
    // What the first save's snapshot would take of a million photos and their faces: it then takes only what
    // changes once the main thread has the library.
    library.prepareArchiveSnapshot();
    if (m_grids)
        m_grids->prepareOpenedLibrary(photoSort);
}

bool AppController::deferQuitWhileOpening()
{
    // Saving now would read the library while it is being filled: the quit comes once it is open.
    if (!LibraryOpening::isRunning())
        return false;
    m_quitWhenOpened = true;
    return true;
}

void AppController::incompatibleLibrary()
{
    // Reported once the decoding has stopped (initLibrary); the library file is never touched.
    m_incompatibleLibrary = true;
}

// A library that cannot be read is never replaced by an empty one. The user hears why, may open the copy in
// Backup when there is one (the damaged file is kept beside it), and otherwise the program quits without
// saving anything.
bool AppController::recoverFromUnreadableLibrary(const QString &reason, bool backupExists)
{
    const QString dir = libraryDir();
    platform::AlertPanel alert;
    alert.setAlertStyle(platform::AlertPanel::CriticalAlertStyle);
    if (m_incompatibleLibrary) {
        alert.setMessageText(tr("Incompatible Library"));
        alert.setInformativeText(tr("This library was made by a newer version of Corvane and cannot be opened "
                                    "by this one. It has not been changed."));
        alert.addButtonWithTitle(tr("Quit"));
        alert.runModal();
        return false;
    }
    alert.setMessageText(tr("The library could not be opened."));
    // The reader's reason ends the first sentence: the next one starts on its own line.
    const QString detail = platform::Sentence::of(
        tr("%1 cannot be read: %2").arg(LibraryArchive::libraryFilePath(dir), platform::Sentence::clause(reason)));
    if (!backupExists) {
        alert.setInformativeText(detail + QLatin1Char('\n') + tr("Corvane will quit without changing it."));
        alert.addButtonWithTitle(tr("Quit"));
        alert.runModal();
        return false;
    }
    alert.setInformativeText(detail + QLatin1Char('\n')
                             + tr("A backup copy from the last save is in the library. Open it? The damaged file "
                                  "is kept beside it."));
    const int openBackup = alert.addButtonWithTitle(tr("Open Backup"));
    alert.addButtonWithTitle(tr("Quit"));
    if (alert.runModal() != openBackup)
        return false;

    const QString damaged = LibraryArchive::libraryFilePath(dir);
    const QString keptAside = damaged + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(damaged, keptAside) && QFileInfo::exists(damaged)) {
        m_libraryLoadError = tr("the damaged library could not be kept aside");
        return false;
    }
    const QString backupFolder = QDir(dir).absoluteFilePath(QLatin1String(LibraryArchive::kBackupFolder));
    if (openLibraryFile(backupFolder))
        return true;
    tellQuitWithoutChanges(tr("The backup could not be opened either."), m_libraryLoadError);
    return false;
}

bool AppController::answerMissingLibrary(const QStringList &keptCopies, int photoFiles)
{
    const QString dir = libraryDir();
    const QString libraryFile = LibraryArchive::libraryFilePath(dir);
    platform::AlertPanel alert;
    alert.setAlertStyle(platform::AlertPanel::CriticalAlertStyle);
    alert.setMessageText(tr("The library file is missing."));
    QString detail = photoFiles > 0
        ? tr("%1 is not there, though the library holds the files of %n photos.", nullptr, photoFiles).arg(libraryFile)
        : tr("%1 is not there.").arg(libraryFile);
    int openCopy = -1;
    if (!keptCopies.isEmpty()) {
        const QFileInfo copy(keptCopies.first());
        detail += QLatin1Char('\n')
            + tr("A copy of the library kept on %1 is in the library: %2. Open it? It stays as it is.")
                  .arg(QLocale().toString(copy.lastModified(), QLocale::ShortFormat), copy.fileName());
        openCopy = alert.addButtonWithTitle(tr("Open Kept Copy"));
    } else {
        detail += QLatin1Char('\n') + tr("A new library would start empty, without those photos.");
    }
    alert.setInformativeText(detail);
    const int startNew = alert.addButtonWithTitle(tr("Start New Library"));
    alert.addButtonWithTitle(tr("Quit"));
    const int answer = alert.runModal();
    if (answer == startNew)
        return true; // the user chose it: as a first launch
    if (answer != openCopy)
        return false;

    // The copy stays as it is: the library file is made from it.
    if (!QFile::copy(keptCopies.first(), libraryFile)) {
        m_libraryLoadError = tr("the kept copy could not be copied into the library");
    } else {
        m_isFirstAppLaunch = false;
        if (openLibraryFile(dir)) {
            m_window->makeKeyAndOrderFront();
            return true;
        }
        QFile::remove(libraryFile);
    }
    tellQuitWithoutChanges(tr("The kept copy could not be opened."), m_libraryLoadError);
    return false;
}

void AppController::finishOpening()
{
    observeLibrary();
    m_services.preferences->enableSharingOnStartup();
    const QString dir = libraryDir();
    for (const auto &[bit, archive] : {std::pair {ContactsArchiveBit, m_services.contactsArchive.get()},
                                       std::pair {SlideshowArchiveBit, m_services.slideshowArchive.get()}}) {
        const QString path = QDir(dir).absoluteFilePath(archive->archiveFilename());
        if (!QFileInfo::exists(path))
            continue;
        QByteArray bytes;
        QString error;
        if (!platform::readWholeFile(path, bytes, &error) || !archive->loadArchivedData(bytes, &error)) {
            // A damaged archive is kept aside and the user told, so that what is made from now on is saved.
            if (bit == ContactsArchiveBit && ContactsArchive::keepUnreadableAside(error))
                continue;
            if (bit == SlideshowArchiveBit
                && PrivateArchiveFile::keepUnreadableAside(archive->archiveFilename(), error,
                                                           tr("New smart slideshows are saved.")))
                continue;
            // No copy could be kept: a manager that could not read the file must not write its empty state over
            // it, and the user hears so.
            PrivateArchiveFile::reportKeptAside(archive->archiveFilename(), QString(),
                                                PrivateArchiveFile::keptText(archive->archiveFilename(), error, {}),
                                                bit == ContactsArchiveBit ? tr("Changes to contacts are not saved.")
                                                                          : tr("New smart slideshows are not saved."));
            m_unreadableArchives |= bit;
        }
    }
    // Contact cards that could not be read are kept as they are, and the user hears of them.
    ContactsManager::sharedManager().reportUnreadableCards();
    if ((m_unreadableArchives & SlideshowArchiveBit) && m_previewPane)
        m_previewPane->controller().playlistTableView()->setEmptyNote(
            tr("Your smart slideshows could not be read; \"%1\" is kept as it is.")
                .arg(m_services.slideshowArchive->archiveFilename()));
    CorvaneManager::install();
    // A sharing archive that could not be read nor kept aside is never written over (its bar says so).
    if (CorvaneManager::sharedManager().archiveLeftAsItIs())
        m_unreadableArchives |= SharingArchiveBit;
    rememberArchivesAsOpened();
    saveLibraryStats();
    tellRenumberedRecords();

    // The searches and the order as the user left them, and then one reload of the grids and the status line:
    // each reload lists the whole library.
    {
        const QScopedValueRollback holdReloads(m_gridReloadsHeld, true);
        const QScopedValueRollback holdStatusText(m_statusTextHeld, m_statusTextHeld + 1);
        filterPhotos();
        filterTags();
        sortPhotos();
    }
    // What the opening itself did to the managers (the first search is counted) waits for the quit as before;
    // changes from here on are written soon after they are made.
    rememberManagerArchivesSeen();
    m_statusTextDue = false;
    const ObjectManager &library = ObjectManager::sharedManager();
    const bool setUp = m_isFirstAppLaunch || (library.photos().isEmpty() && library.trash().isEmpty());
    // Switching to the stored view reloads the grids (and writes the status line) itself.
    const bool switching = !setUp && m_viewSwitch->storedView() != MainViewSwitch::View::Trash;
    if (!m_grids)
        updateStatusText();
    else if (!switching)
        m_grids->reloadGrids();
    restoreBookmarks();

    if (setUp) {
        m_startOutcome = StartOutcome::LibrarySetup;
        makeMissingThumbnails();
        showLibrarySetupView();
        return;
    }
    m_startOutcome = StartOutcome::RestoredView;
    if (switching)
        switchMainView();
    else
        toggleTrashMode();
    makeMissingThumbnails(); // in the order of the grid, now filled
    // The faces' descriptors are read (and what is left described) off the main thread: the face grid then
    // offers the people its faces look like.
    if (m_faceDetectionDriver && !library.boxes().isEmpty())
        m_faceDetectionDriver->describeFacesInBackground();
    // Settings that were lost or refused leave the choice unset. With no iPhoto library to follow, the library is
    // the program's own: it is kept as such rather than synchronised with nothing, which iPhoto's check refuses at
    // every start.
    if (!defaults().objectForKey(QStringLiteral("KXManaged")).isValid()
        && !QFileInfo::exists(IPhotoSynchronisationDriver::iPhotoAlbumDataPath()))
        defaults().setBool(true, QStringLiteral("KXManaged"));
    // A library from before places were named gets its photos' places once, in the background.
    m_placeDriver->placeExistingPhotosInBackground();
    if (!defaults().boolForKey(QStringLiteral("KXManaged")))
        m_launchSteps->startIPhotoSynchronisation();
    else if (library.photos().isEmpty())
        m_launchSteps->openImportPanel();
    else
        m_launchSteps->startFaceDetection();
}

// Records the read kept under new identifiers, or could not read at all: the user hears it once, and the library
// is saved as it is now at the next save even if nothing else changes, the file as it was being kept beside it.
// When no copy of that file could be kept, the library is not saved over it.
void AppController::tellRenumberedRecords()
{
    const ObjectManager::ReadRepairs repairs = ObjectManager::sharedManager().readRepairs();
    if (!repairs.keepFileAsItWas())
        return;
    const bool kept = LibraryArchive::fileAsItWasKept(libraryDir());
    const bool lost = repairs.unreadableLists > 0 || repairs.unreadableRecords > 0;
    if (kept || !lost)
        setNeedsSavingMask(needsSavingMask() | LibraryArchiveBit);
    else
        m_unreadableArchives |= LibraryArchiveBit;
    // One line of the alert bar, short enough for the narrowest window.
    QStringList said;
    if (repairs.renumbered > 0) {
        const QString links = repairs.droppedReferences == 1 ? tr(", 1 link dropped")
            : repairs.droppedReferences > 1                  ? tr(", %1 links dropped").arg(repairs.droppedReferences)
                                                             : QString();
        said << (repairs.renumbered == 1 ? tr("1 record could not be read as it was and was renumbered%1.").arg(links)
                                         : tr("%1 records could not be read as they were and were renumbered%2.")
                                               .arg(QString::number(repairs.renumbered), links));
    }
    if (lost) {
        // The lists by what they hold, as the user knows it.
        static const QHash<QString, const char *> listNames {{QStringLiteral("Photos"), QT_TR_NOOP("photos")},
                                                             {QStringLiteral("Boxes"), QT_TR_NOOP("faces")},
                                                             {QStringLiteral("Tags"), QT_TR_NOOP("people and places")},
                                                             {QStringLiteral("Groups"), QT_TR_NOOP("groups")},
                                                             {QStringLiteral("Events"), QT_TR_NOOP("events")},
                                                             {QStringLiteral("Trash"), QT_TR_NOOP("the trash")}};
        QStringList lists;
        for (const QString &key : repairs.unreadableListKeys)
            lists << (listNames.contains(key) ? tr(listNames.value(key)) : key);
        const QString records
            = repairs.unreadableRecords == 1 ? tr("1 record") : tr("%1 records").arg(repairs.unreadableRecords);
        if (!lists.isEmpty())
            said << (lists.size() == 1
                         ? tr("The library's list of %1 could not be read.").arg(lists.first())
                         : tr("The library's lists of %1 and %2 could not be read.")
                               .arg(lists.mid(0, lists.size() - 1).join(QStringLiteral(", ")), lists.last()));
        if (repairs.unreadableRecords > 0)
            said << tr("%1 of the library could not be read.").arg(records);
        if (repairs.facesLeftOut > 0)
            said << (repairs.facesLeftOut == 1
                         ? tr("1 face of those photos was left out with them.")
                         : tr("%1 faces of those photos were left out with them.").arg(repairs.facesLeftOut));
    }
    if (kept)
        said << tr("Old file: %1").arg(QFileInfo(LibraryArchive::unreadableCopyPath(libraryDir())).fileName());
    else if (lost)
        said << tr("No copy of the file could be kept, so the library is not saved over it.");
    showAlertWithType(AlertType::LibraryRepaired,
                      std::make_shared<AlertExtraInfo>(QVariantMap {{AlertKey::Message, said.join(u' ')}}));
}

void AppController::setManager(platform::Control *sender)
{
    if (auto *button = dynamic_cast<platform::Button *>(sender))
        defaults().setBool(button->tag() == 0, QStringLiteral("KXManaged"));
    m_window->makeKeyAndOrderFront();
    if (defaults().boolForKey(QStringLiteral("KXManaged"))) {
        if (ObjectManager::sharedManager().photos().isEmpty())
            m_launchSteps->openImportPanel();
        else
            m_launchSteps->startFaceDetection();
        return;
    }
    switchMainView();
    m_launchSteps->startIPhotoSynchronisation();
}

void AppController::showLibrarySetupView()
{
    m_window->viewModeButton()->setEnabled(false);
    m_viewSwitch->enter(MainViewSwitch::View::Setup);
}

void AppController::showLoadLibraryAnimation(const QString &text)
{
    if (m_window->selectedTab() == MainWindow::LoadingTab)
        return;
    m_window->showLoadingText(text.isEmpty() ? tr("Loading Library ...") : text);
    m_viewSwitch->enter(MainViewSwitch::View::Loading);
}

void AppController::importPaths(const QStringList &paths, ImportOrigin origin)
{
    if (refusesImport(origin))
        return;
    if (!paths.isEmpty()) {
        // A running detection stops at its next photo once its bar is gone; the import runs it again after.
        if (m_workerActivity->detecting())
            closeAlertsOfSpecificAlertType(AlertType::DetectingFaces);
        m_services.import->importPaths(paths);
    }
    switchMainView();
}

bool AppController::refusesImport(ImportOrigin origin) const
{
    return origin == ImportOrigin::Dropped && m_workerActivity->importing();
}

void AppController::setLaunchSteps(std::unique_ptr<LaunchSteps> steps)
{
    Q_ASSERT(steps);
    m_launchSteps = std::move(steps);
}

qsizetype AppController::photoGridCount() const
{
    return m_window && m_grids ? m_grids->photoGridCount() : 0;
}

void AppController::facesToDescribe()
{
    // A face drawn, moved or turned is described a little later, once the user has let go of it; a detection's
    // faces are described when its run ends.
    if (!platform::MainThread::isMainThread()) {
        platform::MainThread::performAsync([self = QPointer<AppController>(this)] {
            if (self)
                self->facesToDescribe();
        });
        return;
    }
    if (m_describeTimer)
        platform::MainThread::cancelDelayedPerform(m_describeTimer);
    m_describeTimer = platform::MainThread::performAfterDelay(DescribeDelay, [this] {
        m_describeTimer = 0;
        if (m_faceDetectionDriver)
            m_faceDetectionDriver->describeFacesInBackground();
    });
}
