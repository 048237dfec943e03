// The object manager in the library archive: what it writes into "Corvane.data" and how it rebuilds itself
// from it.
#include "ObjectManager.h"

#include "KXCoderAdditions.h"
#include "KXDataDictionary.h"
#include "KXException.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryReadOverlay.h"
#include "LibraryShellHooks.h"
#include "LibrarySnapshot.h"
#include "MainThread.h"
#include "Parallel.h"
#include "PhotoSearchIndex.h"
#include "ShellHooks.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Builds of the program count up; a library written by a later build is refused. Libraries of every build
// before this one open, and the number is above the build from which the thumbnail stores are archived.
constexpr int kBuildNumber = 1700;
std::atomic<int> buildNumberOverride {0};

const QString kVersion = QStringLiteral("Version");
const QString kObjectCount = QStringLiteral("ObjectCount");
const QString kEventColor = QStringLiteral("EventColor");
const QString kPhotos = QStringLiteral("Photos");
const QString kBoxes = QStringLiteral("Boxes");
const QString kTags = QStringLiteral("Tags");
const QString kGroups = QStringLiteral("Groups");
const QString kEvents = QStringLiteral("Events");
const QString kTrash = QStringLiteral("Trash");
const QString kIPhotoMapKeys = QStringLiteral("iPhotoMapKeys");
const QString kIPhotoMap = QStringLiteral("iPhotoMap");
const QString kFaceDetectQueue = QStringLiteral("FaceDetectQueue");
const QString kBoxesToCreate = QStringLiteral("BoxesToCreate");
const QString kTagGraph = QStringLiteral("TagGraph");
const QString kFastPhotoGrid = QStringLiteral("FastPhotoGridThumbnails");
const QString kFastBoxGrid = QStringLiteral("FastBoxGridThumbnails");
const QString kSlideshows = QStringLiteral("Slideshows");
const QString kSlideshowManager = QStringLiteral("SlideshowManager");

const struct
{
    ShellHooks::Grid grid;
    const char *key;
} kBookmarks[] = {
    {ShellHooks::Grid::Photo, "PhotoViewBookmarkId"},
    {ShellHooks::Grid::Box, "BoxViewBookmarkId"},
    {ShellHooks::Grid::Tag, "TagViewBookmarkId"},
};

std::optional<double> numberOf(const QVariant &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    const int type = value.typeId();
    if (!ok || !(type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Double)
        || !std::isfinite(d))
        return std::nullopt;
    return d;
}

void addTagGraph(ObjectManager::TagGraph &graph, const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<platform::ArchivedDictionary>())
        return;
    const auto outer = value.value<platform::ArchivedDictionary>();
    for (qsizetype i = 0; i < outer.keys.size() && i < outer.values.size(); ++i) {
        const auto a = numberOf(outer.keys[i]);
        if (!a || outer.values[i].metaType() != QMetaType::fromType<platform::ArchivedDictionary>())
            continue;
        const auto inner = outer.values[i].value<platform::ArchivedDictionary>();
        for (qsizetype j = 0; j < inner.keys.size() && j < inner.values.size(); ++j) {
            const auto b = numberOf(inner.keys[j]);
            if (!b)
                continue;
            QVariantList photos;
            if (inner.values[j].metaType() == QMetaType::fromType<platform::ArchivedSet>())
                photos = inner.values[j].value<platform::ArchivedSet>().objects;
            else if (inner.values[j].typeId() == QMetaType::QVariantList)
                photos = inner.values[j].toList();
            auto &set = graph[*a][*b];
            for (const QVariant &photo : photos)
                if (const auto id = numberOf(photo))
                    set.addObject(*id);
        }
    }
}

// Work on a thread of its own beside the caller's; wait() waits for it and passes on what it threw. Work that
// gets no thread runs at once, on the caller's.
class WorkBeside
{
public:
    explicit WorkBeside(std::function<void()> work)
        : m_work(std::move(work))
    {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            run();
        }
    }
    ~WorkBeside()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    WorkBeside(const WorkBeside &) = delete;
    WorkBeside &operator=(const WorkBeside &) = delete;

    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    void run()
    {
        try {
            m_work();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    std::function<void()> m_work;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

// The photos of the set that came from iPhoto (most have no GUID), in the set's order, looked for in shares.
std::vector<const PhotoPtr *> photosWithGuids(const ObjectManager::PhotoSet &photos)
{
    const size_t places = photos.slotCount();
    const size_t shares = places >= 4096 ? platform::parallelShares() : 1;
    std::vector<std::vector<const PhotoPtr *>> found(shares);
    platform::runShares(shares, [&](size_t share) {
        for (size_t i = places * share / shares; i < places * (share + 1) / shares; ++i)
            if (const PhotoPtr *photo = photos.memberInSlot(i); photo && *photo && !(*photo)->guid().isNull())
                found[share].push_back(photo);
    });
    std::vector<const PhotoPtr *> all;
    for (const auto &share : found)
        all.insert(all.end(), share.begin(), share.end());
    return all;
}

// Lets go of a long list's records in shares, on several threads.
template<class List> void letGoInShares(List &records)
{
    const size_t count = size_t(records.size());
    if (count >= 4096 && records.isDetached()) {
        auto *const members = records.data();
        const size_t shares = platform::parallelShares();
        platform::runShares(shares, [&](size_t share) {
            for (size_t i = count * share / shares; i < count * (share + 1) / shares; ++i)
                members[i] = {};
        });
    }
    records = List();
}

} // namespace

// A large library's lists are added to sets sized for them at once. A record whose identifier is no identifier,
// or one whose identifier a member has, waits aside to be renumbered.
template<class Set, class List> void ObjectManager::addAllRead(Set &set, List &records, Collection collection)
{
    set.reserve(set.count() + records.size());
    for (const auto &record : std::as_const(records)) {
        if (record && !isRecordIdentifier(record->objectId()))
            m_readAside[collection].append(record);
        else if (!set.addObject(record) && record && set.member(record) != record)
            m_readAside[collection].append(record);
    }
    records = List();
}

int ObjectManager::buildNumber()
{
    const int override = buildNumberOverride.load();
    return override > 0 ? override : kBuildNumber;
}

void ObjectManager::setBuildNumberForTesting(int build)
{
    buildNumberOverride = build;
}

void ObjectManager::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    archiveSnapshot(SnapshotRecords::Library)->encodeWithCoder(coder);
}

void ObjectManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_archiveVersion = coder.decodeInt32(kVersion);
    if (m_archiveVersion > buildNumber()) {
        LibraryShellHooks::current().incompatibleLibrary();
        coder.failWithError(QStringLiteral("the library was written by a newer version (its version %1, this one's %2)")
                                .arg(m_archiveVersion)
                                .arg(buildNumber()));
        return;
    }
    // Read before the records: the current layout lets the parsed archive go once its records are read.
    std::optional<double> bookmarks[std::size(kBookmarks)];
    for (size_t i = 0; i < std::size(kBookmarks); ++i) {
        bool present = false;
        const double id = coder.decodeNumber(QLatin1String(kBookmarks[i].key), &present);
        if (present)
            bookmarks[i] = id;
    }
    const QString keys[] = {PhotosKey, BoxesKey, TagsKey, GroupsKey, EventsKey, TrashKey};
    noteEverythingChanged();
    // Observers are told on their own thread: a library read on another thread is announced by whoever
    // started the read, once it has ended.
    const bool announce = !QCoreApplication::instance() || platform::MainThread::isMainThread();
    if (announce)
        for (const QString &key : keys)
            willChangeValueForKey(key);
    m_silentMode = false;
    // A counter that is no identifier (negative, fractional, or too large to count on) is taken as absent: the
    // read then starts it above the largest identifier in use.
    double objectCount = coder.decodeDouble(kObjectCount);
    m_eventColor = coder.decodeInt32(kEventColor);
    // The journal's changes are read as records of this build, whatever build wrote the archive under them.
    const std::shared_ptr<LibraryReadOverlay> overlay = std::exchange(m_readOverlay, nullptr);
    if (overlay) {
        const int version = std::exchange(m_archiveVersion, buildNumber());
        overlay->decode();
        m_archiveVersion = version;
        if (overlay->objectCount() && isRecordIdentifier(objectCount))
            objectCount = std::max(objectCount, *overlay->objectCount());
        if (overlay->eventColor())
            m_eventColor = *overlay->eventColor();
        m_readOverlay = overlay;
    }
    setObjectCount(isRecordIdentifier(objectCount) ? objectCount : 0.0);

    if (m_archiveVersion < ARCHIVE_VERSION_2)
        decodeOldLayout(coder);
    else
        decodeCurrentLayout(coder);

    m_readOverlay.reset();
    if (announce)
        for (const QString &key : keys)
            didChangeValueForKey(key);
    if (m_archiveVersion < kThumbnailStoreVersion && !m_photos.isEmpty() && !m_readLeavesFilesAlone)
        recreateThumbnailCaches();
    ShellHooks &shell = ShellHooks::current();
    for (size_t i = 0; i < std::size(kBookmarks); ++i)
        if (bookmarks[i])
            shell.setBookmark(kBookmarks[i].grid, recordReadFor(*bookmarks[i]));
    undoManager();
}

// Both layouts keep the six record collections under the same keys; only how records refer to each
// other differs. A set allocates for every member it takes: the photos' set is filled beside the reading of
// the boxes, and the boxes' set beside whatever the caller reads and links next, until it calls the answered
// wait. The boxes' list stays as it is until the caller lets it go.
ObjectManager::BoxesBeingAdded ObjectManager::decodeRecordCollections(platform::KeyedUnarchiver &coder)
{
    auto boxes = std::make_shared<BoxList>();
    // What is left out is counted: the file it came from is then kept as it was, and the user told.
    platform::KeyedUnarchiver::Unread unread;
    const auto overlaid = [overlay = m_readOverlay.get()](LibraryReadOverlay::List list, auto records) {
        if (overlay)
            overlay->apply(list, records);
        return records;
    };
    {
        WorkBeside photosAdded(
            [this, photos = overlaid(LibraryReadOverlay::Photos, coder.decodeArrayOfObjects<Photo>(kPhotos, &unread))]() mutable {
                addAllRead(m_photos, photos, PhotosCollection);
            });
        *boxes = overlaid(LibraryReadOverlay::Boxes, coder.decodeArrayOfObjects<Box>(kBoxes, &unread));
        photosAdded.wait();
    }
    PhotoSearchIndex::photosChanged();
    auto boxesAdded = std::make_shared<WorkBeside>([this, boxes] {
        BoxList added = *boxes; // shares the members: the list itself stays
        addAllRead(m_boxes, added, BoxesCollection);
    });
    for (TagPtr &tag : overlaid(LibraryReadOverlay::Tags, coder.decodeArrayOfObjects<Tag>(kTags, &unread))) {
        if (tag && !isRecordIdentifier(tag->objectId()))
            m_readAside[TagsCollection].append(std::move(tag));
        else
            m_tags.append(std::move(tag));
    }
    auto groups = overlaid(LibraryReadOverlay::Groups, coder.decodeArrayOfObjects<Group>(kGroups, &unread));
    addAllRead(m_groups, groups, GroupsCollection);
    auto events = overlaid(LibraryReadOverlay::Events, coder.decodeArrayOfObjects<Event>(kEvents, &unread));
    addAllRead(m_events, events, EventsCollection);
    auto trash = overlaid(LibraryReadOverlay::Trash, coder.decodeArrayOfObjects<Record>(kTrash, &unread));
    addAllRead(m_trash, trash, TrashCollection);
    m_readRepairs.unreadableLists += unread.lists;
    m_readRepairs.unreadableRecords += unread.members;
    m_readRepairs.unreadableListKeys += unread.listKeys;
    return {boxes, [boxesAdded] { boxesAdded->wait(); }};
}

void ObjectManager::decodeOldLayout(platform::KeyedUnarchiver &coder)
{
    decodeRecordCollections(coder).wait();
    m_faceDetectQueue += coder.decodeArrayOfObjects<Photo>(kFaceDetectQueue);
    coder.decodeObject(kSlideshowManager); // the smart-slideshow manager reads itself
    const QVariantMap map = coder.decodeDictionary(kIPhotoMap);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_iPhotoMap.insert(it.key(), platform::objectFromVariant<Photo>(it.value())); // null: deleted
    addTagGraph(m_tagGraph, coder.decodeObject(kTagGraph));
    rebuildAfterDecoding();
    adoptDecodedStore(coder.decodeObjectOfClass<KXDataDictionary>(kFastPhotoGrid), true);
    adoptDecodedStore(coder.decodeObjectOfClass<KXDataDictionary>(kFastBoxGrid), false);
    finishRenumbering();
    m_slideshows += coder.decodeArray(kSlideshows);
    if (m_readOverlay && m_readOverlay->slideshows())
        m_slideshows = *m_readOverlay->slideshows();
}

void ObjectManager::decodeCurrentLayout(platform::KeyedUnarchiver &coder)
{
    BoxesBeingAdded boxes = decodeRecordCollections(coder);
    QStringList guids = coder.decodeArrayOfStrings(kIPhotoMapKeys);
    const QVariant tagGraph = coder.decodeObject(kTagGraph);
    auto photoGridStore = coder.decodeObjectOfClass<KXDataDictionary>(kFastPhotoGrid);
    auto boxGridStore = coder.decodeObjectOfClass<KXDataDictionary>(kFastBoxGrid);
    const QVariantList queued = coder.decodeArray(objectIdsKey(kFaceDetectQueue));
    const QVariantList toCreate = coder.decodeArray(objectIdsKey(kBoxesToCreate));
    const QVariantList slideshows = coder.decodeArray(kSlideshows);
    // Everything is read: the parsed archive goes before the records are linked, which takes memory of its
    // own (a large library's parsed form is more than a gigabyte).
    coder.releaseParsedForm();

    if (!guids.isEmpty() || !m_photos.isEmpty() || !m_trash.isEmpty()) {
        QSet<QString> left(guids.cbegin(), guids.cend());
        QHash<QString, PhotoPtr> map;
        map.reserve(m_photos.count() + m_trash.count());
        auto enter = [&](const PhotoPtr &photo) {
            if (photo && !photo->guid().isNull()) {
                map.insert(photo->guid(), photo);
                left.remove(photo->guid());
            }
        };
        for (const PhotoPtr *photo : photosWithGuids(m_photos))
            enter(*photo);
        for (const auto &record : m_trash)
            enter(std::dynamic_pointer_cast<Photo>(record));
        for (const QString &guid : std::as_const(left))
            map.insert(guid, nullptr); // the photo was deleted: its GUID stays known
        m_iPhotoMap = map;
    }
    addTagGraph(m_tagGraph, tagGraph);
    rebuildAfterDecoding(boxes.list.get(), boxes.wait);
    letGoInShares(*boxes.list);
    boxes = {};
    adoptDecodedStore(std::move(photoGridStore), true);
    adoptDecodedStore(std::move(boxGridStore), false);
    finishRenumbering();
    for (const QVariant &id : queued)
        if (const auto number = numberOf(id))
            if (auto photo = std::dynamic_pointer_cast<Photo>(recordReadFor(*number)))
                m_faceDetectQueue.append(photo);
    BoxList waiting;
    for (const QVariant &id : toCreate)
        if (const auto number = numberOf(id))
            if (auto box = std::dynamic_pointer_cast<Box>(recordReadFor(*number)))
                waiting.append(box);
    // Handed over without holding the queue's lock: createImagesForBoxes takes it itself.
    if (!waiting.isEmpty() && m_readLeavesFilesAlone) {
        std::lock_guard<std::mutex> lock(m_boxesToCreateLock);
        m_boxesToCreate += waiting; // listed as the file has them; no image is made
    } else if (!waiting.isEmpty()) {
        if (!QCoreApplication::instance() || platform::MainThread::isMainThread())
            createImagesForBoxes(waiting);
        else
            m_boxesHeldByRead = waiting;
    }
    m_slideshows += slideshows;
    if (m_readOverlay && m_readOverlay->slideshows())
        m_slideshows = *m_readOverlay->slideshows();
}

void ObjectManager::startFaceImagesHeldByRead()
{
    if (!m_boxesHeldByRead.isEmpty())
        createImagesForBoxes(std::exchange(m_boxesHeldByRead, {}));
}

void ObjectManager::adoptDecodedStore(std::shared_ptr<KXDataDictionary> store, bool photoGrid)
{
    if (!store)
        return;
    store->setPersistentStoreFilePath(photoGrid ? fastPhotoGridThumbnailsPersistentStoreFilePath()
                                                : fastBoxGridThumbnailsPersistentStoreFilePath());
    store->setDelegate(m_storeDelegate.get());
    std::lock_guard<std::mutex> lock(m_storesLock);
    (photoGrid ? m_fastPhotoGridThumbnails : m_fastBoxGridThumbnails) = std::move(store);
}
