#include "IPhotoSynchronisationDriver.h"

#include "FaceDetectionDriver.h"
#include "ImportProgress.h"
#include "WorkerActivity.h"
#include "WorkerHost.h"

#include <IPhotoLibrary.h>
#include <KXStringAdditions.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <UserDefaults.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>

using platform::MainThread;

const QString IPhotoSynchronisationDriver::LibraryFolderKey = QStringLiteral("KXPrefIPhotoLibraryFolder");
const QString IPhotoSynchronisationDriver::LibModDateKey = QStringLiteral("KXiPhotoLibModDate");

namespace {

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// A file that parsed but whose image list is missing or was not taken in whole is a reader failure, not an
// iPhoto without photos: nothing may be trashed because of it.
bool readCompletely(const IPhotoLibrary &library)
{
    if (!library.isValid())
        return false;
    const QVariant images = library.library().value(QStringLiteral("Master Image List"));
    if (images.typeId() != QMetaType::QVariantMap)
        return false;
    return images.toMap().isEmpty() || !library.photos().isEmpty();
}

} // namespace

IPhotoSynchronisationDriver::IPhotoSynchronisationDriver(WorkerHost &host, WorkerActivity &activity,
                                                         FaceDetectionDriver &faces)
    : m_host(host)
    , m_activity(activity)
    , m_faces(faces)
{ }

QString IPhotoSynchronisationDriver::iPhotoAlbumDataPath()
{
    return IPhotoLibrary::albumDataPath(QDir::homePath(), defaults().stringForKey(LibraryFolderKey));
}

bool IPhotoSynchronisationDriver::busy() const
{
    return m_activity.busy(WorkerActivity::Worker::Synchronisation);
}

int IPhotoSynchronisationDriver::majorVersion(const QString &versionText)
{
    // The leading number, so that a version 10 is not read as 1.
    int digits = 0;
    while (digits < versionText.size() && digits < 9 && versionText.at(digits).isDigit())
        ++digits;
    return digits ? versionText.left(digits).toInt() : 0;
}

void IPhotoSynchronisationDriver::synchWithIPhotoInBackground(bool force)
{
    if (!m_threads.stopping())
        m_threads.start([this, force] { synchWithIPhoto(force); });
}

void IPhotoSynchronisationDriver::synchWithIPhoto(bool force)
{
    Q_ASSERT(!MainThread::isMainThread());
    // Claimed for the whole run, so that no import starts in the middle of it.
    if (m_threads.stopping() || !m_activity.claimImport())
        return;
    m_activity.enter(WorkerActivity::Worker::Synchronisation);
    const bool libraryWasEmpty
        = MainThread::performAndWait([] { return ObjectManager::sharedManager().photos().isEmpty(); });
    const QString albumData = iPhotoAlbumDataPath();
    const QDateTime fileDate = QFileInfo(albumData).lastModified(); // of the file a link points to
    const QDateTime storedDate = defaults().objectForKey(LibModDateKey).toDateTime();
    const bool unchanged
        = !libraryWasEmpty && fileDate.isValid() && storedDate.isValid() && !force && fileDate <= storedDate;
    if (!unchanged)
        merge(albumData, fileDate, libraryWasEmpty);

    MainThread::performAndWait([this, unchanged] {
        // What the synchronisation brought is written before face detection starts; a quit under way saves it
        // itself.
        m_host.workEnded(WorkerHost::Work::Synchronisation, !unchanged && !m_threads.stopping());
        m_activity.setSynchronising(false);
        m_activity.setImporting(false);
    });
    m_faces.detectFaces();
    m_activity.leave(WorkerActivity::Worker::Synchronisation);
}

void IPhotoSynchronisationDriver::refuseVersion(const QString &version, const QDateTime &fileDate)
{
    MainThread::performAndWait([this, &version] { m_host.refuseSynchronisation(version); });
    if (fileDate.isValid())
        defaults().setObject(fileDate, LibModDateKey);
}

bool IPhotoSynchronisationDriver::merge(const QString &albumData, const QDateTime &fileDate, bool libraryWasEmpty)
{
    const IPhotoLibrary iPhoto(albumData);
    const QList<IPhotoPhotoPtr> photos = iPhoto.sortedPhotos();
    if (libraryWasEmpty)
        MainThread::performAndWait([this] { m_host.showLibrary(); });
    if (majorVersion(iPhoto.applicationVersion()) <= 5) {
        refuseVersion(iPhoto.applicationVersion(), fileDate);
        return false;
    }
    if (!readCompletely(iPhoto)) {
        qWarning().noquote() << "iPhoto's library was not synchronised:" << albumData << iPhoto.errorString();
        return false;
    }

    ObjectManager &library = ObjectManager::sharedManager();
    QSet<QString> seenGuids;
    bool cancelled = false;
    if (!photos.isEmpty()) {
        MainThread::performAndWait([&] {
            m_activity.setSynchronising(true);
            m_host.batchWillStart();
            if (libraryWasEmpty)
                m_host.showFirstGuideStep();
        });
        m_host.showProgress(WorkerHost::Work::Synchronisation, photos.size());
        m_faces.cancelFaceDetection();

        // Progress and cancel only when our bar is the one shown.
        const std::shared_ptr<WorkerHost::Progress> bar = m_host.progress(WorkerHost::Work::Synchronisation);
        const qsizetype photoCount = ImportProgress::enterBulkMode();
        ImportProgress progress(
            bar, int(photos.size()), photoCount,
            ImportProgress::libraryHooks([this] { m_host.markLibraryDue(); }, [this] { m_host.photoCountChanged(); }));
        for (int index = 0; index < photos.size(); ++index) {
            if (m_willMergePhoto)
                m_willMergePhoto(index);
            const IPhotoPhoto &image = *photos[index];
            seenGuids.insert(image.guid());
            if (isValidFileOrAlias(image.imagePath()))
                MainThread::performAndWait([&] { m_host.addWithoutRedraw([&] { library.mergeIPhotoPhoto(image); }); });
            if ((progress.atProgressStep() && bar->cancelled()) || m_threads.stopping()) {
                cancelled = true;
                break;
            }
            MainThread::performAndWait([&] { progress.itemHandled(library.photos().count()); });
            progress.itemFinished();
            MainThread::wakeUp();
        }
        ImportProgress::leaveBulkMode();
        MainThread::performAndWait([&] {
            library.mergeIPhotoRolls(iPhoto.rolls().values());
            m_host.batchEnded();
        });
    }
    // A cancelled run moves nothing to the trash (not even what iPhoto dropped: the next run, which reads the
    // file again, does that), and stores no date.
    if (cancelled)
        return false;
    defaults().setObject(fileDate, LibModDateKey);
    MainThread::performAndWait([&] { library.moveAppropriateIPhotoPhotosToTrash(seenGuids); });
    return true;
}
