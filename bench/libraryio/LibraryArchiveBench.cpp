#include "BenchCommon.h"

#include <cstdio>

#include "LibraryArchive.h"
#include "LibraryFingerprint.h"
#include "LibraryFolders.h"
#include "LibraryJournal.h"
#include "ObjectManager.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <plist/plist.h>

namespace {

// libplist counts a document's bytes in 32 bits, and its tree of a file this large would not fit in memory
// beside the rest: larger libraries are measured without it.
constexpr qint64 kLargestForLibplist = qint64(2) << 30;

// A library of the given size, built in memory: photos with three boxes each, boxes named by tags.
void buildLibrary(int photoCount, int boxCount, int tagCount)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    ObjectManager::TagList tags;
    for (int i = 0; i < tagCount; ++i) {
        TagPtr tag = Tag::create();
        tag->setTagId(manager.nextObjectId());
        tag->setName(QStringLiteral("Person %1").arg(i));
        tags << tag;
    }
    ObjectManager::PhotoSet photos;
    ObjectManager::BoxSet boxes;
    const int boxesPerPhoto = photoCount > 0 ? boxCount / photoCount : 0;
    for (int i = 0; i < photoCount; ++i) {
        PhotoPtr photo = Photo::create();
        photo->setPhotoId(manager.nextObjectId());
        photo->setCaption(QStringLiteral("Photo %1").arg(i));
        photo->setDate(QDateTime::fromSecsSinceEpoch(1180000000 + qint64(i) * 60, Qt::UTC));
        for (int b = 0; b < boxesPerPhoto; ++b) {
            BoxPtr box = Box::createWithFaceScaleRect(QRectF(0.1 * b, 0.2, 0.2, 0.25), photo, manager.nextObjectId());
            const TagPtr &tag = tags[(i * boxesPerPhoto + b) % qMax(1, tagCount)];
            box->setTag(tag);
            photo->addBox(box);
            photo->addTag(tag);
            boxes.addObject(box);
        }
        photos.addObject(photo);
    }
    manager.setPhotos(photos);
    manager.setBoxes(boxes);
    manager.setTags(tags);
    manager.rebuildAfterDecoding();
}

// What a child process reports on its one line: its timing, its peak memory and a count that proves the work.
struct ChildReport
{
    bool ok = false;
    Timing timing;
    double peak = 0;
    qint64 count = 0;
    double extra = 0; // the save: the fingerprint's seconds
    double snapshot = 0; // the save: the seconds of the snapshot it takes on the main thread
    double firstSnapshot = 0; // the same, the first of a process
    double prepare = 0; // the save: what the first snapshot would take, taken where the program reads a library
    double lists = 0; // the save: a later snapshot's photos and boxes alone
    double rest = 0; // the save: the rest of that snapshot
    QString error;
};

ChildReport runChild(const QStringList &arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    ChildReport report;
    const QStringList figures
        = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    report.error = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
    report.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && figures.size() >= 4;
    report.timing = {figures.value(0).toDouble(), figures.value(3).toDouble()};
    report.peak = figures.value(1).toDouble();
    report.count = figures.value(2).toLongLong();
    report.extra = figures.value(4).toDouble();
    report.snapshot = figures.value(5).toDouble();
    report.firstSnapshot = figures.value(6).toDouble();
    report.prepare = figures.value(7).toDouble();
    report.lists = figures.value(8).toDouble();
    report.rest = figures.value(9).toDouble();
    if (!report.ok && report.error.isEmpty())
        report.error = QStringLiteral("exit status %1").arg(child.exitCode());
    return report;
}

QString sizeText(qint64 bytes)
{
    return bytes >= qint64(1) << 30 ? QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 2)
                                    : QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
}

void readThrough(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray block(4 << 20, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) { }
}

int failed(const char *phase, const QString &why)
{
    std::printf("  %s FAILED: %s\n", phase, qPrintable(why));
    return 1;
}

// What a user changes between two autosaves of a large library, spread over the whole of it: faces named,
// photos rated, a few photos trashed.
void editLikeAUser(int photoCount, qsizetype first = 0)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    const ObjectManager::PhotoList photos = manager.photos().allObjects();
    const ObjectManager::BoxList boxes = manager.boxes().allObjects();
    const ObjectManager::TagList &tags = manager.tags();
    if (photos.isEmpty() || boxes.isEmpty() || tags.isEmpty())
        return;
    const qsizetype step = qMax<qsizetype>(1, boxes.size() / 1000);
    for (qsizetype i = first; i < boxes.size(); i += step) {
        const BoxPtr &box = boxes[i];
        const TagPtr &tag = tags[(i / step + first) % tags.size()];
        box->setTag(tag);
        if (const PhotoPtr photo = box->photo())
            photo->addTag(tag);
    }
    for (qsizetype i = first; i < photos.size(); i += qMax(1, photoCount / 200))
        photos[i]->setRating(4);
    ObjectManager::PhotoList trashed;
    for (qsizetype i = 7 + first; i < photos.size(); i += qMax(1, photoCount / 20))
        trashed << photos[i];
    manager.movePhotosToTrash(trashed);
}

} // namespace

// Child process: build the library and save it; reports the save's time and this process's peak memory.
int benchSaveLibrary(const QString &dir, int photoCount, int boxCount, int tagCount)
{
    LibraryFolders::setLibraryDir(dir);
    buildLibrary(photoCount, boxCount, tagCount);
    // The program's thread that reads a library also takes what the first save's snapshot would take (the
    // photos' and boxes' fields, kept until they change), before the main thread has the library.
    const double prepare = timeSeconds([] { ObjectManager::sharedManager().prepareArchiveSnapshot(); });
    // The first snapshot after the open, and (below) one after a user's changes. Each is let go of outside the
    // timing, as the program's worker does.
    std::shared_ptr<LibrarySnapshot> taken;
    const auto takeSnapshot
        = [&] { taken = ObjectManager::sharedManager().archiveSnapshot(ObjectManager::SnapshotRecords::Copies); };
    const double firstSnapshot = timeSeconds(takeSnapshot);
    taken.reset();
    QString error;
    bool saved = false;
    const Timing save = timeWork([&] { saved = LibraryArchive::save(dir, &error); });
    if (!saved) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The program takes the library's fingerprint at every save (LibraryFingerprint), on the save's worker, and
    // holds the main thread only for the snapshot that the worker encodes.
    const double fingerprint = timeSeconds([] { LibraryFingerprint::compute(ObjectManager::sharedManager()); });
    editLikeAUser(photoCount);
    const double snapshot = timeSeconds(takeSnapshot);
    taken.reset();
    // Where a snapshot's time goes, after the same changes elsewhere in the library: the photos' and boxes'
    // lists (bringing their kept chunks up to date), then the rest of the snapshot (the tags, the trash, ...).
    editLikeAUser(photoCount, 1);
    ObjectManager::PhotoSet::Snapshot photosTaken;
    ObjectManager::BoxSet::Snapshot boxesTaken;
    const double lists = timeSeconds([&] {
        photosTaken = ObjectManager::sharedManager().photos().snapshot();
        boxesTaken = ObjectManager::sharedManager().boxes().snapshot();
    });
    const double rest = timeSeconds(takeSnapshot);
    taken.reset();
    photosTaken = {};
    boxesTaken = {};
    std::printf("%f %f %lld %f %f %f %f %f %f %f\n", save.wall, peakMegabytes(),
                qlonglong(ObjectManager::sharedManager().photos().count()), save.cpu, fingerprint, snapshot,
                firstSnapshot, prepare, lists, rest);
    return 0;
}

// Child process: open the library and report the time and this process's peak memory.
int benchOpenLibrary(const QString &dir)
{
    LibraryFolders::setLibraryDir(dir);
    QString error;
    LibraryArchive::LoadResult result = LibraryArchive::LoadResult::Failed;
    const Timing open = timeWork([&] { result = LibraryArchive::load(dir, &error); });
    if (result != LibraryArchive::LoadResult::Loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(error.isEmpty() ? QStringLiteral("no library") : error));
        return 1;
    }
    // As the program's reading thread does before handing the library over (not in the open's time, but in its
    // peak memory).
    ObjectManager::sharedManager().prepareArchiveSnapshot();
    std::printf("%f %f %lld %f\n", open.wall, peakMegabytes(),
                qlonglong(ObjectManager::sharedManager().photos().count()), open.cpu);
    return 0;
}

// Child process: open the library, then make `edits` edits as a user makes them one by one (a face named, a photo
// rated, a photo turned), each handed to the journal and waited for until it is on the disk, as the program
// does within its interval. Reports the seconds per edit, the journal's bytes per edit, and the photos read.
// The journal's files stay for the next open to replay.
int benchJournalEdits(const QString &dir, int edits)
{
    LibraryFolders::setLibraryDir(dir);
    QString error;
    if (LibraryArchive::load(dir, &error) != LibraryArchive::LoadResult::Loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(error.isEmpty() ? QStringLiteral("no library") : error));
        return 1;
    }
    ObjectManager &manager = ObjectManager::sharedManager();
    manager.prepareArchiveSnapshot();
    const ObjectManager::PhotoList photos = manager.photos().allObjects();
    const ObjectManager::BoxList boxes = manager.boxes().allObjects();
    const ObjectManager::TagList tags = manager.tags();
    if (photos.isEmpty() || boxes.isEmpty() || tags.isEmpty())
        return 1;
    LibraryJournal journal(dir, manager);
    journal.begin();
    const Timing timing = timeWork([&] {
        for (int i = 0; i < edits; ++i) {
            // Spread over the library, as a user's edits over a day are.
            const qsizetype at = (qsizetype(i) * 7919) % boxes.size();
            switch (i % 3) {
            case 0:
                manager.addBoxToTag(boxes[at], tags[(i / 3) % tags.size()]);
                break;
            case 1:
                photos[at % photos.size()]->setRating(i % 6);
                break;
            default:
                photos[at % photos.size()]->setRotation((i % 4) * 90);
                break;
            }
            journal.recordChanges();
            if (!journal.flush()) {
                std::fprintf(stderr, "%s\n", qPrintable(journal.writeError()));
                return;
            }
        }
    });
    if (!journal.writeError().isEmpty())
        return 1;
    std::printf("%f %f %lld %f %f\n", timing.wall / edits, peakMegabytes(), qlonglong(manager.photos().count()),
                timing.cpu / edits, double(journal.bytesWritten()) / edits);
    // Left to the process's exit, as the program leaves a million records (seconds of freeing otherwise).
    ObjectManager::leaveSharedManagerToProcessExit();
    std::fflush(stdout);
    std::_Exit(0);
}

// Every phase runs in a process of its own (the build and save, the open, libplist's parse and write), so that
// each one's peak memory is its own and no two large libraries are in memory at once. A phase that fails makes
// the benchmark fail.
int benchLibraryArchive(const QString &dir, int photoCount, int boxCount, int tagCount)
{
    std::printf("library archive: %d photos, %d boxes, %d tags\n", photoCount, boxCount, tagCount);
    std::fflush(stdout);
    const ChildReport save = runChild({QStringLiteral("save"), dir, QString::number(photoCount),
                                       QString::number(boxCount), QString::number(tagCount)});
    if (!save.ok)
        return failed("save", save.error);
    const QString path = LibraryArchive::libraryFilePath(dir);
    const qint64 fileSize = QFileInfo(path).size();
    std::printf("  Corvane.data %s (%lld bytes)\n", qPrintable(sizeText(fileSize)), qlonglong(fileSize));
    std::printf(
        "  save     %8.2f s wall, %.2f s cpu; peak memory of the build and save %.0f MB; the library's "
        "fingerprint %.3f s; the snapshot the program's save takes on its main thread: %.4f s the first after "
        "the open (prepared by the reading thread in %.3f s), %.4f s after a user's changes (another time: the photos' "
        "and boxes' lists %.4f s, the rest %.4f s)\n",
        save.timing.wall, save.timing.cpu, save.peak, save.extra, save.firstSnapshot, save.prepare, save.snapshot,
        save.lists, save.rest);
    std::fflush(stdout);

    // The save writes a large library straight to the disk, past the kernel's cache: the file is read once,
    // untimed, so that the open finds it in the cache as it did when the save wrote through the cache.
    readThrough(path);
    const ChildReport open = runChild({QStringLiteral("open"), dir});
    if (!open.ok)
        return failed("open", open.error);
    std::printf("  open     %8.2f s wall, %.2f s cpu; peak memory of the open %.0f MB (%lld photos read)\n",
                open.timing.wall, open.timing.cpu, open.peak, qlonglong(open.count));
    std::fflush(stdout);
    if (open.count != photoCount)
        return failed("open", QStringLiteral("%1 photos read of %2").arg(open.count).arg(photoCount));

    // The journal: edits one by one on the disk, then an open that replays them.
    constexpr int kJournalEdits = 10000;
    const ChildReport edits = runChild({QStringLiteral("journal"), dir, QString::number(kJournalEdits)});
    if (!edits.ok)
        return failed("journal", edits.error);
    std::printf("bytes per edit (%d photos): %.0f\n", photoCount, edits.extra);
    std::printf("ms per edit on disk (%d photos): %.3f\n", photoCount, edits.timing.wall * 1000.0);
    std::fflush(stdout);
    readThrough(path);
    const ChildReport replay = runChild({QStringLiteral("open"), dir});
    if (!replay.ok)
        return failed("open with the journal", replay.error);
    std::printf("open with %d changes to replay (%d photos) s: %.2f\n", kJournalEdits, photoCount,
                replay.timing.wall);
    std::printf("  (%.2f s cpu, peak memory %.0f MB, %lld photos read)\n", replay.timing.cpu, replay.peak,
                qlonglong(replay.count));
    std::fflush(stdout);
    LibraryJournal::removeFiles(dir);

    if (fileSize > kLargestForLibplist) {
        std::printf("  libplist left out: its tree of a %s file would not fit in memory (and it counts a "
                    "document's bytes in 32 bits)\n",
                    qPrintable(sizeText(fileSize)));
        return 0;
    }
    QByteArray bytes;
    QString error;
    if (!platform::readWholeFile(path, bytes, &error))
        return failed("libplist", error);
    plist_t root = nullptr;
    const Timing parse = timeWork([&] { plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root); });
    bytes = QByteArray();
    if (!root)
        return failed("libplist parse", QStringLiteral("no property list"));
    char *xml = nullptr;
    uint32_t length = 0;
    const Timing write = timeWork([&] { plist_to_xml(root, &xml, &length); });
    plist_free(root);
    if (!xml)
        return failed("libplist write", QStringLiteral("no text"));
    plist_to_xml_free(xml);
    std::printf("  libplist bare XML write %.2f s wall, %.2f s cpu: save ratio %.2f wall, %.2f cpu (goal <= 1.0)\n",
                write.wall, write.cpu, save.timing.wall / write.wall, save.timing.cpu / write.cpu);
    std::printf("  libplist bare XML parse %.2f s wall, %.2f s cpu: open ratio %.2f wall, %.2f cpu\n", parse.wall,
                parse.cpu, open.timing.wall / parse.wall, open.timing.cpu / parse.cpu);
    std::printf("  peak memory of libplist's parse and write %.0f MB\n", peakMegabytes());
    return 0;
}
