#include "LibraryArchive.h"

#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "KXDataDictionary.h"
#include "KeptCopy.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryChangeSet.h"
#include "LibraryFolders.h"
#include "LibraryJournal.h"
#include "LibraryReadOverlay.h"
#include "LibrarySnapshot.h"
#include "MappedFile.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "PropertyList.h"
#include "ReplaceFile.h"
#include "Tag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <optional>
#include <mutex>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LibraryArchive", text);
}

// The archive's root object: the one object manager. Reading it fills the shared manager instead of making
// a new one.
class ObjectManagerCoding : public platform::Codable
{
public:
    QString className() const override { return QStringLiteral("ObjectManager"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        ObjectManager::sharedManager().encodeWithCoder(coder);
    }
    void initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        ObjectManager::sharedManager().initWithCoder(coder);
    }
};

// The records' classes, made through factories that count them for the load's progress. The count is
// published in batches: the factories run on several threads at once.
void countRecordsMade(platform::KeyedUnarchiver &unarchiver, std::atomic<qint64> &made, std::atomic<double> &expected)
{
    for (const char *name : {"Photo", "Box", "Tag", "Group", "Event"}) {
        const QString className = QLatin1String(name);
        platform::CodableRegistry::Factory make = platform::CodableRegistry::factory(className);
        if (!make)
            continue;
        unarchiver.setClass(className, [make, &made, &expected] {
            constexpr int Batch = 256;
            thread_local int unpublished = 0;
            if (++unpublished == Batch) {
                unpublished = 0;
                made.fetch_add(Batch, std::memory_order_relaxed);
                // The manager has read its identifier counter before it makes any record.
                if (expected.load(std::memory_order_relaxed) <= 0.0)
                    expected.store(ObjectManager::sharedManager().objectCount(), std::memory_order_relaxed);
            }
            return make();
        });
    }
}

// Where each library's last load kept its file as it was.
QHash<QString, QString> &keptCopies()
{
    static QHash<QString, QString> copies;
    return copies;
}

std::mutex &keptCopiesLock()
{
    static std::mutex lock;
    return lock;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray emptyLibrary()
{
    auto empty = std::make_shared<LibrarySnapshot>();
    empty->version = ObjectManager::buildNumber();
    return platform::KeyedArchiver::archivedDataWithRootObject(empty);
}

} // namespace

QString LibraryArchive::libraryFilePath(const QString &libraryDir)
{
    return QDir(libraryDir).absoluteFilePath(QLatin1String(kLibraryFilename));
}

void LibraryArchive::registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Photo::registerCodableClass();
        Box::registerCodableClass();
        Tag::registerCodableClass();
        Group::registerCodableClass();
        Event::registerCodableClass();
        KXDataDictionary::registerCodingClasses();
        platform::registerCodableClass<ObjectManagerCoding>(QStringLiteral("ObjectManager"));
        LibraryChangeSet::registerCodableClass();
    });
}

bool LibraryArchive::save(const QString &libraryDir, QString *error)
{
    registerClasses();
    if (!LibraryFolders::packageFoldersAreSafe(libraryDir, error))
        return false;
    const QString backup = QDir(libraryDir).absoluteFilePath(QLatin1String(kBackupFolder));
    if (!QDir().mkpath(backup)) {
        if (error)
            *error = tr("cannot make the folder %1").arg(backup);
        return false;
    }
    QString reason;
    const platform::EncodedArchive archive
        = platform::KeyedArchiver::encodedArchiveWithRootObject(std::make_shared<ObjectManagerCoding>(), &reason);
    if (archive.isNull()) {
        if (error)
            *error = tr("the library could not be archived: %1").arg(reason);
        return false;
    }
    const QString staged = QDir(backup).absoluteFilePath(QLatin1String(kLibraryFilename));
    if (!replaceFileAtomically(staged, archive, error))
        return false;
    const QString target = libraryFilePath(libraryDir);
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = tr("cannot move the library into place: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    syncFolder(libraryDir);
    // The library as it was read with its journal is in the file now.
    LibraryJournal::removeFiles(libraryDir);
    return true;
}

QString LibraryArchive::unreadableCopyPath(const QString &libraryDir)
{
    const QString first = libraryFilePath(libraryDir) + QStringLiteral(".unreadable");
    const std::lock_guard lock(keptCopiesLock());
    return keptCopies().value(libraryFilePath(libraryDir), first);
}

bool LibraryArchive::fileAsItWasKept(const QString &libraryDir)
{
    const std::lock_guard lock(keptCopiesLock());
    return keptCopies().contains(libraryFilePath(libraryDir));
}

double LibraryArchive::LoadProgress::fraction() const
{
    // The shares of the steps, as a profile of a large open gives them.
    constexpr double Read = 0.1, Parsed = 0.4, RecordsMade = 0.9;
    switch (m_stage.load()) {
    case Reading:
        return 0.0;
    case Parsing:
        return Read;
    case MakingRecords: {
        const double expected = m_recordsExpected.load(std::memory_order_relaxed);
        const double made = double(m_recordsMade.load(std::memory_order_relaxed));
        return Parsed + (RecordsMade - Parsed) * (expected > 0 ? std::min(1.0, made / expected) : 0.0);
    }
    default:
        return 1.0;
    }
}

LibraryArchive::LoadResult LibraryArchive::load(const QString &libraryDir, QString *error, LoadProgress *progress,
                                                LoadMode mode)
{
    const auto reached = [progress](LoadProgress::Stage stage) {
        if (progress)
            progress->m_stage = stage;
    };
    // Whatever way the load ends, it has ended.
    struct Ended
    {
        LoadProgress *progress;
        ~Ended()
        {
            if (progress)
                progress->m_stage = LoadProgress::Done;
        }
    } ended {progress};
    registerClasses();
    if (!LibraryFolders::packageFoldersAreSafe(libraryDir, error))
        return LoadResult::Failed;
    const QString path = libraryFilePath(libraryDir);
    {
        const std::lock_guard lock(keptCopiesLock());
        keptCopies().remove(path); // said of an earlier load
    }
    const LibraryFolders::Held folders; // each photo not yet linked to its picture looks for it
    // What changed since the file was written, laid over it as it is read: its entries are read and decoded
    // beside the parse of the file, as records of this build (whatever build wrote the file under them).
    std::future<LibraryJournal::Found> journalRead = std::async(std::launch::async, [&libraryDir, mode] {
        LibraryJournal::Found found = LibraryJournal::read(libraryDir, mode == LoadMode::Open);
        if (found.overlay) {
            ObjectManager::sharedManager().setArchiveVersion(ObjectManager::buildNumber());
            found.overlay->decode();
        }
        return found;
    });
    const bool fileExists = QFileInfo::exists(path);
    std::optional<LibraryJournal::Found> journal;
    if (!fileExists) {
        journal = journalRead.get();
        if (!journal->overlay)
            return LoadResult::NoLibrary;
    }
    platform::MappedFile file;
    QString reason;
    if (fileExists && !file.open(path, &reason)) {
        if (error)
            *error = reason;
        return LoadResult::Failed;
    }
    reached(LoadProgress::Parsing);
    // A library whose file was never written holds what its journal holds, on top of an empty library.
    const std::unique_ptr<platform::KeyedUnarchiver> reader = fileExists
        ? std::make_unique<platform::KeyedUnarchiver>(file)
        : std::make_unique<platform::KeyedUnarchiver>(emptyLibrary());
    platform::KeyedUnarchiver &unarchiver = *reader;
    file.close(); // the unarchiver keeps what it needs; the text need not stay while records are made
    if (!journal)
        journal = journalRead.get();
    ObjectManager::sharedManager().setReadOverlay(journal->overlay);
    reached(LoadProgress::MakingRecords);
    if (progress)
        countRecordsMade(unarchiver, progress->m_recordsMade, progress->m_recordsExpected);
    // Photos and boxes read only their own fields and name other records by identifier: the long lists of
    // them are made on several threads.
    unarchiver.setClassesDecodedInParallel({QStringLiteral("Photo"), QStringLiteral("Box")});
    ObjectManager::sharedManager().setReadLeavesFilesAlone(mode == LoadMode::Inspect);
    const QVariant root = unarchiver.decodeObject(QLatin1String(platform::KeyedArchiver::kRootKey));
    ObjectManager::sharedManager().setReadLeavesFilesAlone(false);
    if (unarchiver.hasError() || !platform::objectFromVariant<ObjectManagerCoding>(root)) {
        if (error)
            *error = unarchiver.hasError() ? unarchiver.errorString()
                                           : tr("%1 holds no library").arg(QFileInfo(path).fileName());
        ObjectManager::resetSharedManager(); // nothing half-read stays behind
        return LoadResult::Failed;
    }
    if (const auto repairs = ObjectManager::sharedManager().readRepairs();
        repairs.keepFileAsItWas() && mode == LoadMode::Open) {
        const QString copy = KeptCopy::keep(path, path + QStringLiteral(".unreadable"));
        const bool kept = !copy.isEmpty();
        if (kept) {
            const std::lock_guard lock(keptCopiesLock());
            keptCopies().insert(path, copy);
        }
        QStringList said;
        if (repairs.renumbered > 0)
            said << QStringLiteral("%1 records could not be read as they were and were renumbered; %2 references to "
                                   "them were dropped")
                        .arg(repairs.renumbered)
                        .arg(repairs.droppedReferences);
        if (repairs.unreadableLists > 0 || repairs.unreadableRecords > 0)
            said << QStringLiteral("%1 record lists and %2 records could not be read at all")
                        .arg(repairs.unreadableLists)
                        .arg(repairs.unreadableRecords);
        if (repairs.facesLeftOut > 0)
            said << QStringLiteral("%1 faces of the photos that could not be read were left out")
                        .arg(repairs.facesLeftOut);
        said << (kept ? QStringLiteral("the file as it was is kept as ") + copy
                      : QStringLiteral("the file as it was could not be kept"));
        qWarning("Corvane: %s: %s", qPrintable(path), qPrintable(said.join(QStringLiteral("; "))));
    }
    return LoadResult::Loaded;
}
