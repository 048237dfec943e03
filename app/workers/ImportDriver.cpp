#include "ImportDriver.h"

#include "FaceDetectionDriver.h"
#include "ImportPicture.h"
#include "ImportProgress.h"
#include "ImportReport.h"
#include "ImportThumbnails.h"
#include "WorkerActivity.h"
#include "WorkerHost.h"

#include <AliasFile.h>
#include <DirectoryParser.h>
#include <ImageSource.h>
#include <KXStringAdditions.h>
#include <LibraryFolders.h>
#include <LibraryStorage.h>
#include <MainThread.h>
#include <NamesFromFiles.h>
#include <ObjectManager.h>
#include <PictureFileCheck.h>
#include <PlaceTags.h>
#include <XmpNames.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <any>

#include <future>

#include <sys/stat.h>

using platform::MainThread;

// What the worker needs of a picture, read ahead of its turn: its photo, or why the file is no readable picture.
struct ImportDriver::PreparedPhoto
{
    PhotoPtr photo;
    QString problem;
    // The photo in the trash whose file this is (the reason is then ImportReport::inTrashReason()).
    double trashedPhotoId = 0;
    // The names, rating and place other organisers wrote in the picture and its sidecars.
    platform::XmpPeople people;
    // The identifiers of the boxes of its named faces, whose pictures are cut already (ImportPicture).
    QList<double> regionBoxIds;
};

namespace {

using PreparedPhoto = ImportDriver::PreparedPhoto;

// A photo made ahead but never added leaves no file behind in the package.
void discardPhoto(const PhotoPtr &photo, const QList<double> &regionBoxIds = {})
{
    if (!photo)
        return;
    if (ImportThumbnails *thumbnails = ImportThumbnails::installed())
        thumbnails->discard(photo);
    ImportPicture::discard(photo, regionBoxIds);
    QFile::remove(photo->aliasImagePath());
    QFile::remove(photo->aliasThumbPath());
}

PreparedPhoto preparePhoto(const QString &path)
{
    if (path.isEmpty())
        return {};
    platform::ImageSource source;
    if (QString problem = PictureFileCheck::problem(path, &source); !problem.isEmpty())
        return {nullptr, problem, 0, {}, {}};
    PhotoPtr photo = Photo::createWithPath(path);
    platform::XmpPeople people = XmpNames::read(path, *photo->metadata());
    XmpNames::addPosition(*photo->metadata(), people);
    // The picture is decoded once for its thumbnail, its detection and its named faces.
    ImportPicture::Made made = ImportPicture::make(source, photo, people, ImportThumbnails::installed() != nullptr);
    if (!made.decoded) {
        discardPhoto(photo);
        return {nullptr, PictureFileCheck::undecodableReason(), 0, {}, {}};
    }
    return {photo, {}, 0, std::move(people), std::move(made.regionBoxIds)};
}

// What tells a picture file apart from every other: the file itself (its device and inode), so that one file
// reached through another path (a link, a second mount) is known again; its absolute path when it cannot be
// looked at.
QString fileKey(quint64 device, quint64 inode)
{
    return QStringLiteral("%1:%2").arg(device).arg(inode);
}

QString fileKey(const QString &path)
{
    struct stat st;
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0)
        return fileKey(quint64(st.st_dev), quint64(st.st_ino));
    return QFileInfo(path).absoluteFilePath();
}

// The picture files the library holds already, the trash's included, and those this import has taken. A photo's
// file is the one at the path its alias recorded, or one that moved away from there: a file with the recorded
// device and inode whose size and modification time agree too (a file system hands a deleted file's inode to
// later files). A missing picture is never searched for: it cannot be a file being imported.
class KnownFiles
{
public:
    // A file's photo: none (0) for a file new to the library, else the photo's identifier, and whether it is in
    // the trash.
    struct Known
    {
        double photoId = 0;
        bool trashed = false;
        bool known = false;
    };

    // The aliases are read on the calling thread.
    static KnownFiles ofLibrary()
    {
        struct Alias
        {
            QString path;
            double photoId;
            bool trashed;
        };
        const QList<Alias> aliases = MainThread::performAndWait([] {
            QList<Alias> paths;
            const ObjectManager &library = ObjectManager::sharedManager();
            for (const PhotoPtr &photo : library.photos())
                paths.append({photo->aliasImagePath(), photo->objectId(), false});
            for (const RecordPtr &record : library.trash())
                if (const auto photo = std::dynamic_pointer_cast<Photo>(record))
                    paths.append({photo->aliasImagePath(), photo->objectId(), true});
            return paths;
        });
        KnownFiles known;
        for (const Alias &alias : aliases) {
            const Known photo {alias.photoId, alias.trashed, true};
            if (const auto target = AliasFile::resolve(alias.path, AliasFile::Search::None))
                known.m_keys.insert(fileKey(*target), photo);
            if (const auto record = AliasFile::read(alias.path); record && record->inode != 0)
                known.m_recorded.insert(fileKey(record->device, record->inode), {*record, photo});
        }
        return known;
    }

    // Whether the file is known, and as which photo; a file that is not is known from now on (as a file of this
    // import, of no photo yet).
    Known checkAndAdd(const QString &path)
    {
        struct stat st;
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
            return add(QFileInfo(path).absoluteFilePath());
        const QString key = fileKey(quint64(st.st_dev), quint64(st.st_ino));
        const auto recorded = m_recorded.constFind(key);
        if (recorded != m_recorded.cend()
            && AliasFile::isRecordedFile(recorded->record, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                                         qint64(st.st_mtim.tv_sec), QFileInfo(path).fileName()))
            return recorded->photo;
        return add(key);
    }

private:
    // What the key was known as before, or that it was not.
    Known add(const QString &key)
    {
        const auto found = m_keys.constFind(key);
        if (found != m_keys.cend())
            return *found;
        m_keys.insert(key, {0, false, true});
        return {};
    }

    struct Recorded
    {
        AliasFile::Record record;
        Known photo;
    };
    QHash<QString, Known> m_keys;
    QHash<QString, Recorded> m_recorded;
};

std::shared_future<PreparedPhoto> alreadyPrepared(const PreparedPhoto &prepared)
{
    std::promise<PreparedPhoto> promise;
    promise.set_value(prepared);
    return promise.get_future().share();
}

} // namespace

struct ImportDriver::Prepared
{
    std::shared_future<PreparedPhoto> photo;
};

ImportDriver::ImportDriver(WorkerHost &host, WorkerActivity &activity, FaceDetectionDriver &faces)
    : m_host(host)
    , m_activity(activity)
    , m_faces(faces)
{
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ImportDriver::~ImportDriver()
{
    m_pool.waitForDone();
}

bool ImportDriver::busy() const
{
    return m_activity.busy(WorkerActivity::Worker::Import);
}

void ImportDriver::importPaths(const QStringList &paths)
{
    Q_ASSERT(MainThread::isMainThread());
    if (paths.isEmpty() || m_threads.stopping())
        return;
    // Claimed here, before any thread starts, so that two quick requests never start two workers on one queue;
    // and the request is counted until its paths are queued, so that the worker does not end its run without
    // them.
    const bool starts = m_activity.claimImport();
    {
        QMutexLocker locker(&m_queueLock);
        ++m_requestsSearching;
    }
    m_activity.enter(WorkerActivity::Worker::Import);
    m_threads.start([this, paths, starts] {
        addPathsToLoad(paths, starts);
        if (starts)
            importClaimed();
        else
            importLeftPaths(); // the running import may have ended meanwhile
        m_activity.leave(WorkerActivity::Worker::Import);
    });
}

QString ImportDriver::refusal(const QString &path)
{
    // The package's own files are the library's copies and thumbnails of photos it holds already: refused by the
    // name of a package, and this library's by what it is, whatever path reaches it (a link, a bind mount).
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString &part : (absolute + u'/' + canonical).split(u'/', Qt::SkipEmptyParts))
        if (part.endsWith(QLatin1String(".vrklib")))
            return libraryItselfReason();
    if (DirectoryParser::isWithin(path, LibraryFolders::libraryDir()))
        return libraryItselfReason();
    return {};
}

QString ImportDriver::libraryItselfReason()
{
    return QCoreApplication::translate("ImportDriver", "the Corvane library itself");
}

void ImportDriver::addPathsToLoad(const QStringList &paths, bool showsBar)
{
    if (m_willSearchPaths)
        m_willSearchPaths(paths);
    // A large folder takes a while: the import's bar says which and how far, and its Cancel, or a quit, stops the
    // search. What was found until then is not imported.
    std::shared_ptr<WorkerHost::Progress> bar;
    QElapsedTimer sinceShown;
    DirectoryParser::Search search;
    search.leftOut = LibraryFolders::libraryDir();
    QString searched;
    search.going = [&](qint64 files) {
        if (m_threads.stopping() || (bar && bar->cancelled()))
            return false;
        if (bar && sinceShown.elapsed() >= SearchProgressMilliseconds) {
            m_host.showSearchProgress(searched, files);
            sinceShown.restart();
        }
        return true;
    };
    DirectoryParser::Found found;
    QList<ImportReport::NotImported> others;
    bool stopped = false;
    for (const QString &path : paths) {
        if (const QString refused = refusal(path); !refused.isEmpty()) {
            others.append({path, refused});
            continue;
        }
        searched = path;
        if (showsBar && QFileInfo(path).isDir()) {
            m_host.showSearchProgress(searched, 0);
            if (!bar)
                bar = m_host.progress(WorkerHost::Work::Import);
            sinceShown.start();
        }
        const DirectoryParser::Found one = DirectoryParser::scanPath(path, search);
        if (one.stopped) {
            stopped = true;
            break;
        }
        if (one.pictures.isEmpty() && one.others.isEmpty() && one.badNames.isEmpty() && QFileInfo(path).isDir())
            others.append({path, QCoreApplication::translate("ImportDriver", "no files in it")});
        found.pictures += one.pictures;
        found.others += one.others;
        for (const QString &file : one.badNames)
            others.append({file, DirectoryParser::badNameReason()});
    }
    if (bar)
        m_host.showSearchProgress({}, 0);
    QStringList files;
    if (stopped) {
        // Nothing of a search stopped halfway comes in, nor is anything of it named.
        found = {};
        others.clear();
    }
    for (const QString &file : found.pictures) {
        const QString resolved = resolveAlias(file);
        // A link is named as the user sees it when what it points to can be no picture (a device, say).
        const QString problem = resolved == file ? QString() : PictureFileCheck::problemOfType(resolved);
        if (!problem.isEmpty())
            others.append({file, problem});
        else if (!resolved.isEmpty())
            files.append(resolved);
    }
    for (const QString &file : found.others) {
        if (m_threads.stopping())
            break;
        others.append({file, PictureFileCheck::problemOfOtherFile(file)});
    }
    QMutexLocker locker(&m_queueLock);
    m_pathsToLoad.append(files);
    m_notImported.append(others);
    --m_requestsSearching;
    m_pathsQueued.wakeAll();
}

QStringList ImportDriver::pathsToLoad() const
{
    QMutexLocker locker(&m_queueLock);
    return m_pathsToLoad;
}

QString ImportDriver::pathAt(int index, int *count) const
{
    QMutexLocker locker(&m_queueLock);
    *count = int(m_pathsToLoad.size());
    return index < m_pathsToLoad.size() ? m_pathsToLoad.at(index) : QString();
}

QString ImportDriver::nextPathAt(int index, int *count)
{
    QMutexLocker locker(&m_queueLock);
    while (index >= m_pathsToLoad.size() && m_requestsSearching > 0)
        m_pathsQueued.wait(&m_queueLock);
    *count = int(m_pathsToLoad.size());
    return index < m_pathsToLoad.size() ? m_pathsToLoad.at(index) : QString();
}

void ImportDriver::importClaimed()
{
    Q_ASSERT(!MainThread::isMainThread());
    int queued = 0;
    nextPathAt(0, &queued);
    ImportReport report;
    QStringList imported;
    QList<PhotoPtr> added;
    bool kept = true;
    if (queued > 0) {
        MainThread::performAndWait([this] { m_host.batchWillStart(); });
        m_host.showProgress(WorkerHost::Work::Import, queued);
        m_faces.cancelFaceDetection();
        const bool libraryWasEmpty
            = MainThread::performAndWait([] { return ObjectManager::sharedManager().photos().isEmpty(); });
        if (libraryWasEmpty)
            MainThread::performAndWait([this] { m_host.showFirstGuideStep(); });
        imported = importQueue(&added, report);
        report.imported = int(imported.size());
    }
    MainThread::performAndWait([this, queued, &kept, &added] {
        // The new photos are written before face detection starts; a quit under way saves them itself.
        kept = m_host.workEnded(WorkerHost::Work::Import, queued > 0 && !m_threads.stopping());
        // Photos whose records could not be written leave the window again: it shows what the next start
        // shows, no face is looked for in them and no step of the guide speaks of them. Their files are
        // where they were; the bar names them.
        if (!kept && !added.isEmpty()) {
            ObjectManager::sharedManager().deletePhotosFromLibrary(added);
            for (const PhotoPtr &photo : std::as_const(added))
                discardPhoto(photo);
            m_host.photoCountChanged();
        }
        m_activity.setImporting(false);
    });
    // The importing alert stays until the detection replaces it with its own, or closes it at its end.
    m_faces.detectFaces();
    {
        QMutexLocker locker(&m_queueLock);
        report.notImported = std::exchange(m_notImported, {});
    }
    std::sort(report.notImported.begin(), report.notImported.end(),
              [](const ImportReport::NotImported &a, const ImportReport::NotImported &b) { return a.path < b.path; });
    if (!kept)
        report.markNotKept(imported, m_host.lastSaveCause());
    // Told once the detection is over too, so that the bar of the files left out is not hidden behind the
    // detection's for long.
    MainThread::performAndWait([this, &report] { m_host.importEnded(report, m_threads.stopping()); });
    importLeftPaths();
}

void ImportDriver::importLeftPaths()
{
    if (m_threads.stopping())
        return;
    {
        // Files to import, or only the reasons why chosen ones are not: both are told by a run of their own.
        QMutexLocker locker(&m_queueLock);
        if (m_pathsToLoad.isEmpty() && m_notImported.isEmpty())
            return;
    }
    if (m_activity.claimImport())
        importClaimed();
}

QStringList ImportDriver::importQueue(QList<PhotoPtr> *added, ImportReport &report)
{
    ObjectManager &library = ObjectManager::sharedManager();
    // The bar may be gone already; the import then runs without progress and cannot be cancelled.
    const std::shared_ptr<WorkerHost::Progress> bar = m_host.progress(WorkerHost::Work::Import);

    const qsizetype photoCount = ImportProgress::enterBulkMode();
    int count = 0;
    pathAt(0, &count);
    ImportProgress progress(
        bar, count, photoCount,
        ImportProgress::libraryHooks([this] { m_host.markLibraryDue(); }, [this] { m_host.photoCountChanged(); }));

    // A file the library holds already is not added again, nor one chosen twice in this import.
    KnownFiles present = KnownFiles::ofLibrary();
    // Pictures are read ahead, in queue order, by the pool.
    const int window = 2 * std::max(1, m_pool.maxThreadCount());
    QList<Prepared> ahead;
    int nextToPrepare = 0;
    QList<double> newPhotoIds;
    QStringList imported;
    bool cancelled = false;
    int handled = 0;
    for (int index = 0;; ++index) {
        if (m_willImportFile)
            m_willImportFile(index);
        const QString path = nextPathAt(index, &count);
        if (index >= count)
            break;
        handled = index + 1;
        progress.setTotal(count);
        for (; nextToPrepare < count && nextToPrepare < index + window; ++nextToPrepare) {
            int unused = 0;
            const QString file = pathAt(nextToPrepare, &unused);
            if (const KnownFiles::Known known = file.isEmpty() ? KnownFiles::Known() : present.checkAndAdd(file);
                known.known) {
                ahead.append({alreadyPrepared(
                    known.trashed ? PreparedPhoto {nullptr, ImportReport::inTrashReason(), known.photoId, {}, {}}
                                  : PreparedPhoto {nullptr, ImportReport::alreadyInLibraryReason(), 0, {}, {}})});
                continue;
            }
            auto task = std::make_shared<std::packaged_task<PreparedPhoto()>>([file] { return preparePhoto(file); });
            ahead.append({task->get_future().share()});
            m_pool.start([task] { (*task)(); });
        }
        const PreparedPhoto prepared = ahead.takeFirst().photo.get();
        const PhotoPtr &photo = prepared.photo;
        QString problem = prepared.problem;
        QList<double> boxesMade;
        MainThread::performAndWait([&] {
            if (photo) {
                m_host.addWithoutRedraw([&] { library.addPhotoToLibrary(photo); });
                if (library.photos().containsObject(photo)) {
                    newPhotoIds.append(photo->objectId());
                    imported.append(path);
                    added->append(photo);
                    report.addNames(path, prepared.people.problems,
                                    NamesFromFiles::apply(photo, prepared.people, true, prepared.regionBoxIds));
                    for (const BoxPtr &box : photo->boxes())
                        boxesMade.append(box->boxId());
                } else {
                    // Not taken: its picture went away meanwhile, or the library has no room for its files.
                    discardPhoto(photo, prepared.regionBoxIds);
                    problem = LibraryStorage::describe(LibraryStorage::problemOf(LibraryFolders::originalDir()));
                    if (problem.isEmpty())
                        problem = QCoreApplication::translate("ImportDriver", "gone during the import");
                }
            }
            progress.itemHandled(library.photos().count());
        });
        if (photo && !prepared.regionBoxIds.isEmpty())
            ImportPicture::discardUnusedFaces(photo, prepared.regionBoxIds, boxesMade);
        if (!problem.isEmpty()) {
            QMutexLocker locker(&m_queueLock);
            m_notImported.append({path, problem, prepared.trashedPhotoId});
        }
        progress.itemFinished();
        cancelled = bar->cancelled() || m_threads.stopping();
        MainThread::wakeUp();
        if (cancelled)
            break;
    }
    {
        // After a cancel the paths not handled are dropped; paths that came after the queue was read to its end
        // stay for the next run.
        QMutexLocker locker(&m_queueLock);
        if (cancelled)
            m_pathsToLoad.clear();
        else
            m_pathsToLoad.remove(0, std::min<qsizetype>(handled, m_pathsToLoad.size()));
    }
    for (Prepared &entry : ahead) {
        const PreparedPhoto &prepared = entry.photo.get();
        discardPhoto(prepared.photo, prepared.regionBoxIds);
    }

    ImportProgress::leaveBulkMode();
    if (!newPhotoIds.isEmpty()) {
        // Each new photo with a position gets its place: named here, tagged on the main thread.
        bool tableUnreadable = false;
        const auto places = PlaceTags::placesOf(added->mid(added->size() - newPhotoIds.size()), &tableUnreadable);
        if (!places.isEmpty())
            MainThread::performAndWait([&places] { PlaceTags::shared().tagPhotos(places); });
        if (tableUnreadable)
            MainThread::performAndWait([this] {
                PlaceTags::shared().placeNewPhotosLater();
                m_host.placesNotNamed();
            });
        MainThread::performAndWait([&] { library.detectEventsForPhotos(newPhotoIds); });
        // Also an import of a single picture is saved with the next autosave.
        m_host.markLibraryDue();
    }
    MainThread::performAndWait([&] {
        library.undoManager().enableUndoRegistration();
        m_host.batchEnded();
    });
    return imported;
}

void ImportDriver::consolidateLibrary()
{
    // The trash counts too: its photos may be put back, and they need their files then.
    const ObjectManager &library = ObjectManager::sharedManager();
    QList<PhotoPtr> photos;
    for (const PhotoPtr &photo : library.photos())
        photos.append(photo);
    for (const RecordPtr &record : library.trash())
        if (auto photo = std::dynamic_pointer_cast<Photo>(record))
            photos.append(photo);
    QSet<QString> originals, thumbs, faces;
    for (const PhotoPtr &photo : photos) {
        originals.insert(QFileInfo(photo->aliasImagePath()).fileName());
        thumbs.insert(QFileInfo(photo->aliasThumbPath()).fileName());
        for (const BoxPtr &box : photo->boxes())
            faces.insert(QFileInfo(box->imagePath()).fileName());
    }
    const std::pair<QString, const QSet<QString> *> folders[] = {{LibraryFolders::originalDir(), &originals},
                                                                 {LibraryFolders::thumbDir(), &thumbs},
                                                                 {LibraryFolders::iconDir(), &faces}};
    for (const auto &[folder, expected] : folders) {
        // Only what lies directly in the folder; a link is removed itself, never what it points to.
        const QDir dir(folder);
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden))
            if (!expected->contains(entry.fileName()) && (entry.isSymLink() || !entry.isDir()))
                QFile::remove(entry.absoluteFilePath());
    }
}
