// The object manager's side of a library snapshot: what goes into "Corvane.data", taken at one moment.
#include "ObjectManager.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibrarySnapshot.h"
#include "ShellHooks.h"

namespace {

const struct
{
    ShellHooks::Grid grid;
    const char *key;
} kSnapshotBookmarks[] = {
    {ShellHooks::Grid::Photo, "PhotoViewBookmarkId"},
    {ShellHooks::Grid::Box, "BoxViewBookmarkId"},
    {ShellHooks::Grid::Tag, "TagViewBookmarkId"},
};

// How far ahead of the record whose fields are taken the walk asks for the next records, and then for their
// fields' reference counts: they lie scattered over the memory, and a walk that waited for each in turn would
// spend nearly all its time waiting.
constexpr size_t kRecordsAhead = 16;
constexpr size_t kCountsAhead = 8;

// The shared fields of every tag, in order: a reference each, nothing copied. Tags are few, and a tag's block
// (the set of its faces) is costly to copy: they are not kept between snapshots, so that a tag's write copies its
// block only while a save runs.
auto fieldsOf(const ObjectManager::TagList &tags)
{
    QList<std::shared_ptr<const Tag::Fields>> taken;
    taken.reserve(tags.size());
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i + qsizetype(kRecordsAhead) < tags.size())
            __builtin_prefetch(&tags[i + qsizetype(kRecordsAhead)]->archivedFields());
        if (i + qsizetype(kCountsAhead) < tags.size())
            tags[i + qsizetype(kCountsAhead)]->archivedFields().prefetch();
        taken.append(tags[i]->archivedFields().share());
    }
    return taken;
}

// Groups and events are few: they are copied.
template<class T> QList<std::shared_ptr<T>> copiesOf(const QList<std::shared_ptr<T>> &records)
{
    QList<std::shared_ptr<T>> copies;
    copies.reserve(records.size());
    for (const auto &record : records)
        copies.append(record ? record->archiveCopy() : nullptr);
    return copies;
}

template<class Set> auto listOf(const Set &set)
{
    QList<typename Set::value_type> list;
    list.reserve(qsizetype(set.count()));
    for (const auto &record : set)
        list.append(record);
    return list;
}

// What a trashed record writes: its shared fields, or (a group or an event) the record or its copy.
LibrarySnapshot::Encodable trashEntry(const RecordPtr &record, bool copy)
{
    if (const auto photo = std::dynamic_pointer_cast<Photo>(record))
        return photo->archivedFields().share();
    if (const auto box = std::dynamic_pointer_cast<Box>(record))
        return box->archivedFields().share();
    if (const auto tag = std::dynamic_pointer_cast<Tag>(record))
        return tag->archivedFields().share();
    if (const auto group = std::dynamic_pointer_cast<Group>(record); group && copy)
        return group->archiveCopy();
    if (const auto event = std::dynamic_pointer_cast<Event>(record); event && copy)
        return event->archiveCopy();
    return record;
}

// The slideshows as values of their own: archived here and read back, so that nothing the main thread does to
// the library's slideshow objects afterwards reaches them.
QVariantList slideshowValues(const QVariantList &slideshows)
{
    if (slideshows.isEmpty())
        return {};
    const QByteArray archived = platform::KeyedArchiver::archivedDataWithRootObject(QVariant(slideshows));
    return platform::KeyedUnarchiver::unarchiveObjectWithData(archived).toList();
}

} // namespace

std::shared_ptr<LibrarySnapshot> ObjectManager::archiveSnapshot(SnapshotRecords records) const
{
    const bool apart = records == SnapshotRecords::Copies;
    auto snapshot = std::make_shared<LibrarySnapshot>();
    snapshot->version = buildNumber();
    snapshot->objectCount = objectCount();
    snapshot->eventColor = m_eventColor;
    // Boxes name their photo and tag weakly: those stay alive with the snapshot (the photos in the chunks the
    // snapshot shares with the library's list), so a box writes them even when they leave the library meanwhile.
    // The photos' fields also read the photo's last known file name.
    snapshot->originals.reserve(size_t(m_events.count() + m_trash.count()));
    snapshot->photos = m_photos.snapshot();
    snapshot->boxes = m_boxes.snapshot();
    snapshot->tags = fieldsOf(m_tags);
    snapshot->tagRecords = m_tags;
    snapshot->groups = listOf(m_groups);
    snapshot->events = listOf(m_events);
    // A record in the trash and in its own list is written once: the trash's entry is the same object.
    QHash<const Record *, LibrarySnapshot::Encodable> trashed;
    for (const RecordPtr &record : m_trash) {
        const LibrarySnapshot::Encodable entry = trashEntry(record, apart);
        trashed.insert(record.get(), entry);
        snapshot->trash.append(entry);
        snapshot->trashIds.append(record->objectId());
    }
    if (apart) {
        const auto copyOrTrashed = [&](auto &list) {
            using T = typename std::remove_cvref_t<decltype(list)>::value_type::element_type;
            for (auto &record : list) {
                const auto entry = trashed.value(record.get());
                record = entry ? std::const_pointer_cast<T>(std::static_pointer_cast<const T>(entry))
                               : record->archiveCopy();
            }
        };
        // The live groups and events stay alive with the snapshot, as photos name their event weakly.
        snapshot->originals.insert(snapshot->originals.end(), m_events.begin(), m_events.end());
        copyOrTrashed(snapshot->groups);
        copyOrTrashed(snapshot->events);
    }
    snapshot->originals.insert(snapshot->originals.end(), m_trash.begin(), m_trash.end());
    snapshot->iPhotoMapKeys = m_iPhotoMap.keys();
    snapshot->iPhotoMapKeys.sort();
    snapshot->faceDetectQueue = m_faceDetectQueue;
    {
        std::lock_guard<std::mutex> lock(m_boxesToCreateLock);
        snapshot->boxesToCreate = m_boxesToCreate;
    }
    snapshot->tagGraph = m_tagGraph;
    snapshot->fastPhotoGridThumbnails = fastPhotoGridThumbnails();
    snapshot->fastBoxGridThumbnails = fastBoxGridThumbnails();
    snapshot->slideshows = apart ? slideshowCopies() : m_slideshows;
    ShellHooks &shell = ShellHooks::current();
    for (const auto &bookmark : kSnapshotBookmarks) {
        shell.bookmarkCurrent(bookmark.grid);
        if (const RecordPtr record = shell.bookmark(bookmark.grid))
            snapshot->bookmarks.push_back({bookmark.key, record->objectId()});
    }
    return snapshot;
}

QVariantList ObjectManager::slideshowCopies() const
{
    return slideshowValues(m_slideshows);
}

void ObjectManager::prepareArchiveSnapshot() const
{
    m_photos.prepareSnapshot();
    m_boxes.prepareSnapshot();
}
