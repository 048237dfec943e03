// The library package's folders, and saving its four archives: each is encoded into memory, written into
// the package's "Backup" folder and then renamed over the file in the package, so that the package always
// holds either the previous archive or the new one, complete.
#include "AppController.h"

#include "MainWindow.h"
#include "ManagerArchive.h"
#include <LibraryFingerprint.h>

#include <AlertPanel.h>
#include <Codable.h>
#include <DesktopNotices.h>
#include <KXPopupWindow.h>
#include <KeyedArchiver.h>
#include <LibraryArchive.h>
#include <LibraryFolders.h>
#include <MainThread.h>
#include <ObjectManager.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The library archive's root object: the one object manager.
class LibraryRoot : public platform::Codable
{
public:
    QString className() const override { return QStringLiteral("ObjectManager"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        ObjectManager::sharedManager().encodeWithCoder(coder);
    }
    void initWithCoder(platform::KeyedUnarchiver &) override { }
};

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
    if (failed.isEmpty())
        return;
    // Nothing can be saved like this; say so once, and go on (a library already there is still read).
    qWarning("Corvane: cannot make the library folders %s", qPrintable(failed.join(QStringLiteral(", "))));
    platform::AlertPanel alert;
    alert.setMessageText(tr("The library folder could not be made."));
    alert.setInformativeText(tr("Corvane cannot write to %1. Your changes will not be saved until it can.")
                                 .arg(QDir::toNativeSeparators(failed.first())));
    alert.addButtonWithTitle(tr("OK"));
    alert.runModal();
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

int AppController::untaggedFaceCount() const
{
    int count = 0;
    for (const auto &box : ObjectManager::sharedManager().boxes())
        if (!box->isTagged() && !box->trash() && !box->imageBeingCreated())
            ++count;
    return count;
}

void AppController::saveLibraryStats()
{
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

void AppController::saveArchives(quint32 mask, bool showSavingHUD)
{
    if (m_autosaveTimer) {
        platform::MainThread::cancelDelayedPerform(m_autosaveTimer);
        m_autosaveTimer = 0;
    }
    setNeedsSavingMask(needsSavingMask() | mask);
    // A request that comes while a save waits for its panel only adds its bits; the running save writes them.
    if (m_saving)
        return;

    const ObjectManager &library = ObjectManager::sharedManager();
    if (!(needsSavingMask() & LibraryArchiveBit)) {
        const quint32 drift = difference(m_numPhotos, library.photos().count())
            + difference(m_numBoxes, library.boxes().count()) + difference(m_numTags, library.tags().count())
            + difference(m_numUntagged, untaggedFaceCount());
        if (drift > DriftThreshold || LibraryFingerprint::compute(library) != m_libraryFingerprint)
            setNeedsSavingMask(needsSavingMask() | LibraryArchiveBit);
    }
    // Never write over a library or an archive that could not be read.
    // Nothing at all before a library was opened: the managers have not read their archives either.
    quint32 writable = m_mayWriteLibrary ? quint32(AllArchives) : 0u;
    writable &= ~m_unreadableArchives;
    if ((needsSavingMask() & writable
         & (LibraryArchiveBit | ContactsArchiveBit | SlideshowArchiveBit | SharingArchiveBit))
        == 0) {
        scheduleAutosave();
        return;
    }

    m_saving = true;
    const bool panel = showSavingHUD && library.photos().count() > SavingPanelPhotoThreshold;
    blockUntilAutosavingHasFinished();
    if (panel)
        setAutosavingLibrary(true);

    quint32 written = 0, failedBits = 0;
    // Requests that arrive meanwhile (the panel turns the event loop) are written by another pass.
    for (quint32 due; (due = needsSavingMask() & writable & ~written) != 0;) {
        struct Encoded
        {
            quint32 bit;
            QString filename;
            QByteArray bytes;
        };
        std::vector<Encoded> encoded;
        QString error;
        const auto encode = [&](quint32 bit, const QString &filename, const std::function<QByteArray()> &make) {
            if (!(due & bit))
                return;
            QByteArray bytes = make();
            if (bytes.isEmpty()) // nothing was written: the previous file stays
                reportSaveFailure(tr("%1 was not saved: %2").arg(filename, error));
            encoded.push_back({bit, filename, std::move(bytes)});
        };
        encode(LibraryArchiveBit, QLatin1String(LibraryArchive::kLibraryFilename), [&] {
            return platform::KeyedArchiver::archivedDataWithRootObject(std::make_shared<LibraryRoot>(), &error);
        });
        for (const auto &[bit, archive] : {std::pair {ContactsArchiveBit, m_services.contactsArchive.get()},
                                           std::pair {SlideshowArchiveBit, m_services.slideshowArchive.get()},
                                           std::pair {SharingArchiveBit, m_services.sharingArchive.get()}})
            encode(bit, archive->archiveFilename(), [&] { return archive->archivedData(&error); });
        for (const Encoded &entry : encoded)
            if (!entry.bytes.isEmpty() && writeArchive(entry.filename, entry.bytes))
                written |= entry.bit;
        // Bits whose archive failed stay due: the next autosave tries again.
        const quint32 failed = due & ~written;
        failedBits |= failed;
        writable &= ~failed;
    }

    if (panel)
        setAutosavingLibrary(false);
    {
        QMutexLocker locker(&m_maskLock);
        m_needsSavingMask &= ~written;
    }
    if (!failedBits)
        m_lastSaveError.clear();
    saveLibraryStats();
    m_saving = false;
    scheduleAutosave();
}

bool AppController::writeArchive(const QString &filename, const QByteArray &bytes)
{
    const QDir package(libraryDir());
    const QString staged
        = package.absoluteFilePath(QLatin1String(LibraryArchive::kBackupFolder) + QLatin1Char('/') + filename);
    const QString target = package.absoluteFilePath(filename);
    QString error;
    bool ok = m_writer(staged, bytes, &error);
    if (ok && ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (ok) {
        syncFolder(package.absolutePath());
        return true;
    }
    reportSaveFailure(tr("%1 could not be saved: %2").arg(target, error));
    return false;
}

void AppController::reportSaveFailure(const QString &message)
{
    qWarning("Corvane: %s", qPrintable(message));
    if (message != m_lastSaveError)
        platform::DesktopNotices::shared().notify(tr("Corvane could not save your library"), message);
    m_lastSaveError = message;
}

void AppController::setAutosavingLibrary(bool autosaving)
{
    if (autosaving == m_autosavingLibrary)
        return;
    m_autosavingLibrary = autosaving;
    if (!m_window)
        return;
    if (autosaving)
        m_window->savingWindow->openWithParentWindow(m_window, true);
    else
        m_window->savingWindow->closeWithAnimation(true);
}

void AppController::blockUntilAutosavingHasFinished()
{
    while (m_autosavingLibrary) {
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
