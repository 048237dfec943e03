// The library package's folders, and saving its four archives: each is encoded into memory, written from
// there into the package's "Backup" folder and then renamed over the file in the package, so that the
// package always holds either the previous archive or the new one, complete.
#include "AppController.h"

#include "AlertRecord.h"
#include "LibraryCounts.h"
#include "MainWindow.h"
#include "ManagerArchive.h"
#include <LibraryFingerprint.h>

#include <AlertPanel.h>
#include <Codable.h>
#include <DesktopNotices.h>
#include <EncodedArchive.h>
#include <FaceDescriptorStore.h>
#include <KXAlertBar.h>
#include <KXAlertBarController.h>
#include <KXAlertBarView.h>
#include <KXPopupWindow.h>
#include <KeyedArchiver.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <LibraryJournal.h>
#include <LibrarySnapshot.h>
#include <LibraryStorage.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <PeopleRecord.h>
#include <PlaceTags.h>
#include <Sentence.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <thread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

quint32 difference(quint32 a, qsizetype b)
{
    return quint32(std::llabs(qint64(a) - qint64(b)));
}

template<class Boxes> int untaggedIn(const Boxes &boxes)
{
    int count = 0;
    for (const auto &box : boxes)
        if (!box->isTagged() && !box->trash() && !box->imageBeingCreated())
            ++count;
    return count;
}

// Runs the work on a thread of its own while this thread's event loop goes on turning (the window is drawn,
// the user works, timers fire), and returns once it is done. When the application is leaving its event
// loops, the wait goes on without turning them.
void runOffTheMainThread(const std::function<void()> &work)
{
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued, so that it also ends a loop that has not started yet, after whatever the work queued.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

} // namespace

QString AppController::libraryDir()
{
    return LibraryFolders::libraryDir();
}

void AppController::validateFileSystem()
{
    const QString backup = QDir(libraryDir()).absoluteFilePath(QLatin1String(LibraryArchive::kBackupFolder));
    QStringList failed;
    for (const QString &folder :
         {LibraryFolders::originalDir(), LibraryFolders::thumbDir(), LibraryFolders::iconDir(), backup}) {
        if (!QDir().mkpath(folder))
            failed << folder;
    }
    m_unmadeFolder = failed.isEmpty() ? QString() : failed.first();
    if (!failed.isEmpty())
        qWarning("Corvane: cannot make the library folders %s", qPrintable(failed.join(QStringLiteral(", "))));
}

void AppController::tellUnmadeFolder()
{
    // Told once the library is open: a library that cannot be opened says so itself, with its own decision,
    // and this would only contradict it.
    // A disk that is read-only or full is the cause of a folder not made too, and is told without stopping the user.
    if (tellUnwritableLibrary() || m_unmadeFolder.isEmpty())
        return;
    platform::AlertPanel alert;
    alert.setMessageText(tr("The library folder could not be made."));
    alert.setInformativeText(tr("Corvane cannot write to %1. Your changes will not be saved until it can.")
                                 .arg(QDir::toNativeSeparators(m_unmadeFolder)));
    alert.addButtonWithTitle(tr("OK"));
    alert.runModal();
}

bool AppController::tellUnwritableLibrary()
{
    // In the window, not in a panel: a library that cannot be written is still shown, searched and presented.
    const QString cause = LibraryStorage::describe(LibraryStorage::problemOf(libraryDir()));
    if (cause.isEmpty())
        return false;
    const QString text = tr("Changes to this library cannot be kept: %1.").arg(cause);
    qWarning("Corvane: %s (%s)", qPrintable(text), qPrintable(QDir::toNativeSeparators(libraryDir())));
    m_unwritableToldAtOpen = true;
    showAlertWithType(AlertType::LibraryNotWritable,
                      std::make_shared<AlertExtraInfo>(QVariantMap {{AlertKey::Message, text}}));
    return true;
}

quint32 AppController::needsSavingMask() const
{
    QMutexLocker locker(&m_maskLock);
    return m_needsSavingMask;
}

void AppController::setNeedsSavingMask(quint32 mask)
{
    QMutexLocker locker(&m_maskLock);
    m_needsSavingMask = mask;
}

LibraryCounts &AppController::libraryCounts() const
{
    if (!m_libraryCounts)
        m_libraryCounts = std::make_unique<LibraryCounts>();
    return *m_libraryCounts;
}

int AppController::untaggedFaceCount() const
{
    return libraryCounts().current().untaggedFaces;
}

void AppController::saveLibraryStats()
{
    // The reading thread took them from the library as it was read, which nothing has changed since.
    if (m_openedCounts)
        m_libraryCounts = std::move(m_openedCounts);
    if (const std::optional<LibraryStats> opened = std::exchange(m_openedStats, std::nullopt)) {
        m_numPhotos = opened->photos, m_numBoxes = opened->boxes, m_numTags = opened->tags;
        m_numUntagged = opened->untagged, m_libraryFingerprint = opened->fingerprint;
        return;
    }
    const ObjectManager &library = ObjectManager::sharedManager();
    m_numPhotos = quint32(library.photos().count());
    m_numBoxes = quint32(library.boxes().count());
    m_numTags = quint32(library.tags().count());
    m_numUntagged = quint32(untaggedFaceCount());
    m_libraryFingerprint = LibraryFingerprint::compute(library);
}

void AppController::autosaveArchives()
{
    saveArchives(0, true);
}

void AppController::scheduleAutosave()
{
    if (m_autosaveTimer)
        platform::MainThread::cancelDelayedPerform(m_autosaveTimer);
    m_autosaveTimer = platform::MainThread::performAfterDelay(AutosaveInterval, [this] {
        m_autosaveTimer = 0;
        autosaveArchives();
    });
}

void AppController::startJournal()
{
    m_journal = std::make_unique<LibraryJournal>(libraryDir(), ObjectManager::sharedManager());
    // What was read with its journal is written into the library file by the next autosave, and the journal's
    // files then go.
    if (m_journal->begin())
        setNeedsSavingMask(needsSavingMask() | LibraryArchiveBit);
    if (const QStringList damaged = LibraryJournal::takeDamagedFound(); !damaged.isEmpty()) {
        QStringList names;
        for (const QString &path : damaged)
            names << QFileInfo(path).fileName();
        const QString text = tr("Some of the latest changes to the library could not be read: its journal %1 is "
                                "damaged. The changes before the damage are kept; the file as it was is kept as %2.")
                                 .arg(names.join(QStringLiteral(", ")), names.first() + QStringLiteral(".damaged"));
        qWarning("Corvane: %s", qPrintable(text));
        showAlertWithType(AlertType::LibraryRepaired,
                          std::make_shared<AlertExtraInfo>(QVariantMap {{AlertKey::Message, text}}));
    }
    recordJournal();
}

QHash<quint32, QByteArray> AppController::managerArchiveDigests(quint32 bits) const
{
    QHash<quint32, QByteArray> digests;
    for (const auto &[bit, archive] : {std::pair {ContactsArchiveBit, m_services.contactsArchive.get()},
                                       std::pair {SlideshowArchiveBit, m_services.slideshowArchive.get()},
                                       std::pair {SharingArchiveBit, m_services.sharingArchive.get()}}) {
        if (!archive || !(bits & bit))
            continue;
        QString error;
        const QByteArray bytes = archive->archivedData(&error);
        if (!bytes.isEmpty())
            digests.insert(bit, digestOf(bytes));
    }
    return digests;
}

void AppController::rememberManagerArchivesSeen()
{
    m_managerArchivesSeen = managerArchiveDigests(AllArchives);
}

void AppController::saveChangedManagerArchives()
{
    if (m_saving || m_quitting || !m_mayWriteLibrary || m_managerArchivesSeen.isEmpty())
        return;
    const double now = platform::Clock::current().monotonicSeconds();
    if (now < m_nextManagerArchivesCheck)
        return;
    QElapsedTimer took;
    took.start();
    const QHash<quint32, QByteArray> seen = managerArchiveDigests(~(m_unreadableArchives | m_managerArchivesLeftToAutosave));
    quint32 changed = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() != m_managerArchivesSeen.value(it.key()))
            changed |= it.key();
    // Looking costs the main thread the archives' encoding: a fiftieth of its time at most.
    m_nextManagerArchivesCheck = now + std::max(ManagerArchivesCheckInterval, 50.0 * double(took.elapsed()) / 1000.0);
    if (!changed)
        return;
    m_managerArchivesSeen.insert(seen);
    m_saving = true;
    QStringList failures;
    quint32 failed = 0;
    savePass(changed, false, false, &failures, &failed);
    m_saving = false;
    m_managerArchivesLeftToAutosave |= failed;
    if (std::exchange(m_quitWhenSaved, false))
        platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
            if (self)
                self->terminate();
        });
}

void AppController::recordJournal()
{
    if (m_journalTimer)
        platform::MainThread::cancelDelayedPerform(m_journalTimer);
    m_journalTimer = 0;
    // From the quit on, the quit's save holds what the user did; what the windows do as they close is not kept.
    if (!m_journal || m_quitting)
        return;
    m_journal->recordChanges();
    saveChangedManagerArchives();
    // A save that keeps failing is told and tried again by the autosave, not here. Once asked, the save's
    // removal of the files it holds is given time to be counted.
    const double now = platform::Clock::current().monotonicSeconds();
    if (m_journal->unsavedBytes() > m_journalBytesBeforeFullSave && !m_saving && m_lastSaveError.isEmpty()
        && now >= m_nextFullSaveForJournal) {
        m_nextFullSaveForJournal = now + 60.0;
        setNeedsSavingMask(needsSavingMask() | LibraryArchiveBit);
        platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
            if (self && !self->m_quitting)
                self->saveArchives(0, true);
        });
    }
    // Said once for each new cause, as a failed save is; nothing while the disk takes the changes.
    const QString error = m_journal->writeError();
    if (error != m_journalErrorTold) {
        m_journalErrorTold = error;
        if (!error.isEmpty() && !m_unwritableToldAtOpen)
            showAlertWithType(AlertType::SaveFailed,
                              std::make_shared<AlertExtraInfo>(QVariantMap {
                                  {AlertKey::Message,
                                   tr("Your latest changes could not be written (%1). They are kept until the "
                                      "disk takes them.")
                                       .arg(error)}}));
    }
    m_journalTimer = platform::MainThread::performAfterDelay(LibraryJournal::kIntervalMs / 1000.0, [this] {
        m_journalTimer = 0;
        recordJournal();
    });
}

bool AppController::saveArchives(quint32 mask, bool showSavingHUD)
{
    if (m_autosaveTimer) {
        platform::MainThread::cancelDelayedPerform(m_autosaveTimer);
        m_autosaveTimer = 0;
    }
    setNeedsSavingMask(needsSavingMask() | mask);
    // A request that comes while a save runs (its wait turns the event loop) only adds its bits; the running
    // save writes them in another pass.
    if (m_saving)
        return true;
    // Nothing is written before a library was opened, and while one is read its records are not to be counted.
    if (!m_mayWriteLibrary) {
        scheduleAutosave();
        return true;
    }

    // Never write over a library or an archive that could not be read.
    // Nothing at all before a library was opened: the managers have not read their archives either.
    // Only the four archives' bits mean anything; the rest of "all" is ignored.
    quint32 writable = m_mayWriteLibrary
        ? quint32(LibraryArchiveBit | ContactsArchiveBit | SlideshowArchiveBit | SharingArchiveBit)
        : 0u;
    writable &= ~m_unreadableArchives;
    const ObjectManager &library = ObjectManager::sharedManager();
    // Without the library due, counts that drifted make it due. Changes written straight into records (a face
    // box moved) are found by the fingerprint, which the save's worker takes from the library's snapshot.
    bool libraryMayHaveChanged = false;
    if (!(needsSavingMask() & LibraryArchiveBit)) {
        const quint32 drift = difference(m_numPhotos, library.photos().count())
            + difference(m_numBoxes, library.boxes().count()) + difference(m_numTags, library.tags().count())
            + difference(m_numUntagged, untaggedFaceCount());
        if (drift > DriftThreshold)
            setNeedsSavingMask(needsSavingMask() | LibraryArchiveBit);
        else
            libraryMayHaveChanged = (writable & LibraryArchiveBit) != 0;
    }
    if ((needsSavingMask() & writable) == 0 && !libraryMayHaveChanged) {
        scheduleAutosave();
        return true;
    }

    m_saving = true;
    const bool panel = showSavingHUD && library.photos().count() > SavingPanelPhotoThreshold;
    blockUntilAutosavingHasFinished();
    if (panel && (needsSavingMask() & writable))
        setAutosavingLibrary(true);

    quint32 written = 0, failedBits = 0;
    QStringList failures;
    // Requests that arrive meanwhile are written by another pass.
    for (quint32 due; (due = needsSavingMask() & writable & ~written) != 0 || libraryMayHaveChanged;) {
        quint32 failed = 0;
        written |= savePass(due, std::exchange(libraryMayHaveChanged, false), panel, &failures, &failed);
        // Bits whose archive failed stay due: the next autosave tries again.
        failedBits |= failed;
        writable &= ~failed;
    }

    if (m_autosavingLibrary)
        setAutosavingLibrary(false);
    m_saving = false;
    m_managerArchivesLeftToAutosave &= failedBits;
    if (std::exchange(m_quitWhenSaved, false))
        platform::MainThread::performOnNextTurn([self = QPointer<AppController>(this)] {
            if (self)
                self->terminate();
        });
    scheduleAutosave();
    if (!failedBits) {
        m_lastSaveError.clear();
        m_lastSaveCause.clear();
        return true;
    }
    // Which files and why, each once, below the folder they belong in.
    const QString message = tr("In %1:").arg(QDir::toNativeSeparators(libraryDir())) + QLatin1Char('\n')
        + failures.join(QLatin1Char('\n'));
    qWarning("Corvane: could not save the library. %s", qPrintable(message));
    // Told once for each new cause; the autosave that tries again meanwhile says nothing new. At quit the
    // quit's own panel tells.
    const bool newCause = message != m_lastSaveError;
    m_lastSaveError = message;
    m_lastSaveCause = failures.isEmpty() ? QString() : failures.first().section(QStringLiteral(": "), 1);
    if (newCause && !m_quitting)
        tellSaveFailure(failures);
    return false;
}

quint32 AppController::savePass(quint32 due, bool libraryMayHaveChanged, bool panel, QStringList *failures,
                                quint32 *failed)
{
    // Taken out of the mask before anything is encoded: whatever makes an archive due while this pass runs
    // (an edit, a request) is kept for the next save. An archive that fails is put back.
    {
        QMutexLocker locker(&m_maskLock);
        m_needsSavingMask &= ~due;
    }
    struct Encoded
    {
        quint32 bit;
        QString filename;
        platform::EncodedArchive archive;
    };
    std::vector<Encoded> encoded;
    // The library as it is at this moment (the records' fields as they share them with it): this thread goes on
    // changing the library while the worker encodes the snapshot.
    std::shared_ptr<LibrarySnapshot> snapshot;
    const bool withLibrary = (due & LibraryArchiveBit) || libraryMayHaveChanged;
    // What the journal holds up to this moment is in the snapshot: its files go once the snapshot is written.
    std::optional<quint64> journalGeneration;
    // The record of the place tags the program made goes with the library it names, written after it.
    QByteArray placeRecord;
    const QString placeFolder = libraryDir();
    if (withLibrary) {
        snapshot = ObjectManager::sharedManager().archiveSnapshot(ObjectManager::SnapshotRecords::Copies);
        if (m_journal)
            journalGeneration = m_journal->rotate();
        encoded.push_back({LibraryArchiveBit, QLatin1String(LibraryArchive::kLibraryFilename), {}});
        placeRecord = PlaceTags::shared().archivedData();
    }
    QString error;
    QHash<quint32, QByteArray> digests;
    for (const auto &[bit, archive] : {std::pair {ContactsArchiveBit, m_services.contactsArchive.get()},
                                       std::pair {SlideshowArchiveBit, m_services.slideshowArchive.get()},
                                       std::pair {SharingArchiveBit, m_services.sharingArchive.get()}}) {
        if (!(due & bit))
            continue;
        const QByteArray bytes = archive->archivedData(&error);
        if (!bytes.isEmpty())
            digests.insert(bit, digestOf(bytes));
        encoded.push_back({bit, archive->archiveFilename(), platform::EncodedArchive::fromByteArray(bytes)});
        if (encoded.back().archive.isNull())
            failures->append(tr("%1: it could not be encoded: %2").arg(archive->archiveFilename(), error));
    }

    struct
    {
        quint32 photos = 0, boxes = 0, tags = 0, untagged = 0;
        quint64 fingerprint = 0;
    } stats;
    bool libraryUnchanged = false;
    quint32 passWritten = 0;
    const quint64 lastFingerprint = m_libraryFingerprint;
    bool snapshotTaken = false;
    const bool descriptorsWritable = m_mayWriteLibrary && !(m_unreadableArchives & LibraryArchiveBit);
    const QString folder = libraryDir();
    runOffTheMainThread([&] {
        if (snapshot) {
            snapshotTaken = true;
            stats = {quint32(snapshot->photos.size()), quint32(snapshot->boxes.size()), quint32(snapshot->tags.size()),
                     quint32(untaggedIn(snapshot->boxes)), LibraryFingerprint::compute(*snapshot)};
            libraryUnchanged = !(due & LibraryArchiveBit) && stats.fingerprint == lastFingerprint;
            if (!libraryUnchanged) {
                if (panel)
                    QMetaObject::invokeMethod(
                        qApp, [this] { setAutosavingLibrary(true); }, Qt::QueuedConnection);
                QString encodeError;
                // Written from the pieces it is encoded into: a large library is never copied into one buffer.
                encoded.front().archive = platform::KeyedArchiver::encodedArchiveWithRootObject(snapshot, &encodeError);
                if (encoded.front().archive.isNull())
                    failures->append(tr("%1: it could not be encoded: %2").arg(encoded.front().filename, encodeError));
            }
            // The copies go here, not on the main thread.
            snapshot.reset();
        }
        for (Encoded &entry : encoded) {
            if (!entry.archive.isNull() && writeArchive(entry.filename, entry.archive, failures))
                passWritten |= entry.bit;
            // Its memory (gigabytes in a large library) is given back here too.
            entry.archive = platform::EncodedArchive();
        }
        // Once the library it names is on the disk: written now, or unchanged since it was. A record that could not
        // be written is no failure of the save (the library holds every tag): the next save tries again.
        QString placeError;
        const bool libraryOnDisk = (passWritten & LibraryArchiveBit) || (snapshotTaken && libraryUnchanged);
        if (libraryOnDisk && !placeRecord.isEmpty()
            && !PlaceTags::writeArchivedData(placeFolder, placeRecord, &placeError))
            qWarning("Corvane: %s could not be written: %s", PlaceTags::fileName, qPrintable(placeError));
        // The faces' descriptors, in a file of their own, with the library whenever it may be written. What
        // cannot be written stays due and is made again if lost: no failure to ask the user about.
        if (descriptorsWritable) {
            QString descriptorError;
            if (!FaceDescriptorStore::shared().saveIfChanged(folder, &descriptorError))
                qWarning("Corvane: the faces' descriptors could not be saved: %s", qPrintable(descriptorError));
        }
    });

    // The record of people (rejected suggestions, dates of birth) is written at each change; one the disk refused
    // then is written here, on this thread, which is the only one that changes it.
    if (descriptorsWritable) {
        QString peopleError;
        if (!PeopleRecord::saveSharedIfChanged(folder, &peopleError))
            qWarning("Corvane: %s could not be written: %s", PeopleRecord::FileName, qPrintable(peopleError));
    }

    if (journalGeneration && (passWritten & LibraryArchiveBit) && m_journal)
        m_journal->archiveWritten(*journalGeneration);
    for (auto it = digests.cbegin(); it != digests.cend(); ++it)
        if (passWritten & it.key())
            m_archiveDigests.insert(it.key(), it.value());
    // A library found changed by its fingerprint was as due as one marked.
    const quint32 wanted = due | (withLibrary && !libraryUnchanged ? quint32(LibraryArchiveBit) : 0u);
    // An archive that could not be written but holds nothing new (what was read, or last written) loses nothing:
    // a library opened on a read-only disk and quit unchanged is no failure to tell, nor to ask about. Of a
    // library the user was told at its opening could not be kept, the managers' archives are not asked about
    // while its disk still refuses them either: what they keep beside the library (the smart slideshows' own
    // record of what was shown) changes by itself.
    quint32 quietlyUnwritten = 0;
    const bool stillUnwritable
        = m_unwritableToldAtOpen && !LibraryStorage::describe(LibraryStorage::problemOf(libraryDir())).isEmpty();
    for (quint32 bit : {quint32(LibraryArchiveBit), quint32(ContactsArchiveBit), quint32(SlideshowArchiveBit),
                        quint32(SharingArchiveBit)}) {
        if (!(wanted & bit) || (passWritten & bit))
            continue;
        const bool unchanged = bit == LibraryArchiveBit
            ? snapshotTaken && stats.fingerprint == lastFingerprint
            : stillUnwritable || (digests.contains(bit) && m_archiveDigests.value(bit) == digests.value(bit));
        if (!unchanged)
            continue;
        // Not told, and tried again by the next save (a "Try Again" once the disk takes writes again).
        passWritten |= bit;
        quietlyUnwritten |= bit;
        const QString name = bit == LibraryArchiveBit ? QLatin1String(LibraryArchive::kLibraryFilename)
            : bit == ContactsArchiveBit               ? m_services.contactsArchive->archiveFilename()
            : bit == SlideshowArchiveBit              ? m_services.slideshowArchive->archiveFilename()
                                                      : m_services.sharingArchive->archiveFilename();
        failures->removeIf([&](const QString &failure) { return failure.startsWith(name + QStringLiteral(": ")); });
    }
    *failed = wanted & ~passWritten;
    if (quietlyUnwritten) {
        QMutexLocker locker(&m_maskLock);
        m_needsSavingMask |= quietlyUnwritten;
    }
    if (*failed) {
        QMutexLocker locker(&m_maskLock);
        m_needsSavingMask |= *failed;
    }
    // The counts and the fingerprint of the library as this pass found it on disk, for the next save to compare.
    if (libraryUnchanged || (passWritten & LibraryArchiveBit)) {
        m_numPhotos = stats.photos, m_numBoxes = stats.boxes, m_numTags = stats.tags, m_numUntagged = stats.untagged;
        m_libraryFingerprint = stats.fingerprint;
    }
    return passWritten;
}

void AppController::rememberArchivesAsOpened()
{
    for (const auto &[bit, archive] : {std::pair {ContactsArchiveBit, m_services.contactsArchive.get()},
                                       std::pair {SlideshowArchiveBit, m_services.slideshowArchive.get()},
                                       std::pair {SharingArchiveBit, m_services.sharingArchive.get()}}) {
        QString error;
        const QByteArray bytes = archive ? archive->archivedData(&error) : QByteArray();
        if (!bytes.isEmpty())
            m_archiveDigests.insert(bit, digestOf(bytes));
    }
}

bool AppController::deferQuitWhileSaving()
{
    // A quit inside a running save's wait would end before that save knows whether its files were written, and
    // a failure would go untold. The quit comes once the save has ended, and saves and asks as every quit does.
    if (!m_saving)
        return false;
    m_quitWhenSaved = true;
    return true;
}

void AppController::tellSaveFailure(const QStringList &failures)
{
    platform::DesktopNotices::shared().notify(tr("Corvane could not save your library"), m_lastSaveError);
    // Which file, why, and what stays on disk of it.
    QString text = tr("Could not save %1").arg(platform::Sentence::clause(failures.first()));
    if (failures.size() > 1)
        text += tr(" (and %1 more)").arg(failures.size() - 1);
    const QFileInfo kept(QDir(libraryDir()).absoluteFilePath(failures.first().section(QStringLiteral(": "), 0, 0)));
    text += kept.isFile()
        ? tr(". The copy saved %1 is kept.").arg(QLocale().toString(kept.lastModified(), QLocale::ShortFormat))
        : tr(". Nothing of it was saved before.");
    showAlertWithType(AlertType::SaveFailed, std::make_shared<AlertExtraInfo>(QVariantMap {{AlertKey::Message, text}}));
}

bool AppController::saveWhenWorkerEnds(const QString &workerAlertType)
{
    if (!(needsSavingMask() & LibraryArchiveBit))
        return true;
    if (saveArchives(0, true))
        return true;
    // What the worker brought is kept when the library file was written, whatever other archive failed.
    const bool libraryWritten = !(needsSavingMask() & LibraryArchiveBit);
    // The failure's bar now stands in front of the worker's, which is finished: left queued behind it, the
    // worker's bar would stay once the failure's has gone, as nothing closes a bar that is not the one shown.
    const KXAlertBar *current = m_alertBarController ? m_alertBarController->currentAlertBar() : nullptr;
    if (current && current->userInfo().value<AlertRecord>().type != workerAlertType)
        closeAlertsOfSpecificAlertType(workerAlertType);
    return libraryWritten;
}

bool AppController::writeArchive(const QString &filename, const platform::EncodedArchive &archive,
                                 QStringList *failures)
{
    const QDir package(libraryDir());
    const QString staged
        = package.absoluteFilePath(QLatin1String(LibraryArchive::kBackupFolder) + QLatin1Char('/') + filename);
    const QString target = package.absoluteFilePath(filename);
    QString error;
    bool ok = m_writer(staged, archive, &error);
    if (ok && ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (ok) {
        syncFolder(package.absolutePath());
        return true;
    }
    // The cause in the user's words where the library's disk or folder is it. Otherwise the system's: the staged
    // copy's path in it is long and says nothing the folder above does not.
    if (const QString cause
        = LibraryStorage::describe(LibraryStorage::problemOf(package.absolutePath(), archive.size()));
        !cause.isEmpty())
        error = cause;
    else
        error.replace(staged, QLatin1String(LibraryArchive::kBackupFolder) + QLatin1Char('/') + filename);
    failures->append(tr("%1: %2").arg(filename, error));
    return false;
}

bool AppController::askToTryAgainAfterFailedSave()
{
    platform::AlertPanel alert;
    alert.setAlertStyle(platform::AlertPanel::CriticalAlertStyle);
    alert.setMessageText(tr("Your library could not be saved."));
    alert.setInformativeText(tr("%1\n\nThe library as it was last saved is kept. Try again once the cause is "
                                "put right, or quit and lose the changes made since the last save.")
                                 .arg(m_lastSaveError));
    const int tryAgain = alert.addButtonWithTitle(tr("Try Again"));
    alert.addButtonWithTitle(tr("Quit Without Saving"));
    const QScopedValueRollback asking(m_askingAfterFailedSave, true);
    if (!m_window)
        return alert.runModal() == tryAgain;
    // The quit has closed the windows: the main window comes back to carry the panel.
    const bool wasVisible = m_window->isVisible();
    m_window->makeKeyAndOrderFront();
    std::optional<int> answer;
    QEventLoop loop;
    alert.beginSheetModalForWindow(m_window, [&](platform::AlertPanel *, int code, const std::any &) {
        answer = code;
        loop.quit();
    });
    if (!answer)
        loop.exec();
    if (!wasVisible)
        m_window->orderOut();
    return answer == tryAgain;
}

void AppController::setAutosavingLibrary(bool autosaving)
{
    if (autosaving == m_autosavingLibrary)
        return;
    m_autosavingLibrary = autosaving;
    if (!m_window)
        return;
    m_window->setSavingPanelShown(autosaving);
}

void AppController::blockUntilAutosavingHasFinished()
{
    while (m_autosavingLibrary) {
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
