// The object manager's side of a library snapshot: what goes into "Corvane.data", taken at one moment.
#include "ObjectManager.h"

#include "LibrarySnapshot.h"
#include "Parallel.h"
#include "ShellHooks.h"

#include <QSet>

namespace {

// Below this many records a copy is quicker made here than handed to other threads.
constexpr qsizetype kParallelCopyThreshold = 20000;

const struct
{
    ShellHooks::Grid grid;
    const char *key;
} kSnapshotBookmarks[] = {
    {ShellHooks::Grid::Photo, "PhotoViewBookmarkId"},
    {ShellHooks::Grid::Box, "BoxViewBookmarkId"},
    {ShellHooks::Grid::Tag, "TagViewBookmarkId"},
};

RecordPtr copyOfRecord(const RecordPtr &record)
{
    if (const auto photo = std::dynamic_pointer_cast<Photo>(record))
        return photo->archiveCopy();
    if (const auto box = std::dynamic_pointer_cast<Box>(record))
        return box->archiveCopy();
    if (const auto tag = std::dynamic_pointer_cast<Tag>(record))
        return tag->archiveCopy();
    if (const auto group = std::dynamic_pointer_cast<Group>(record))
        return group->archiveCopy();
    if (const auto event = std::dynamic_pointer_cast<Event>(record))
        return event->archiveCopy();
    return record;
}

// Copies of the records, in order. A record that also stands in the trash gets the trash's copy, so that the
// archive keeps writing it once, as it writes the library's records.
template<class T>
QList<std::shared_ptr<T>> copiesOf(const QList<std::shared_ptr<T>> &records,
                                   const QHash<const Record *, RecordPtr> &trashCopies)
{
    QList<std::shared_ptr<T>> copies(records.size());
    const auto copyRange = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const std::shared_ptr<T> &record = records[i];
            if (!record)
                continue;
            const auto shared = trashCopies.isEmpty() ? RecordPtr() : trashCopies.value(record.get());
            copies[i] = shared ? std::static_pointer_cast<T>(shared) : record->archiveCopy();
        }
    };
    if (records.size() < kParallelCopyThreshold) {
        copyRange(0, records.size());
        return copies;
    }
    // Nothing changes the records while this thread waits for the shares: every change is made on it.
    const size_t shares = platform::parallelShares();
    platform::runShares(shares, [&](size_t share) {
        copyRange(records.size() * qsizetype(share) / qsizetype(shares),
                  records.size() * qsizetype(share + 1) / qsizetype(shares));
    });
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

} // namespace

std::shared_ptr<LibrarySnapshot> ObjectManager::archiveSnapshot(SnapshotRecords records) const
{
    auto snapshot = std::make_shared<LibrarySnapshot>();
    snapshot->version = buildNumber();
    snapshot->objectCount = objectCount();
    snapshot->eventColor = m_eventColor;
    snapshot->photos = listOf(m_photos);
    snapshot->boxes = listOf(m_boxes);
    snapshot->tags = m_tags;
    snapshot->groups = listOf(m_groups);
    snapshot->events = listOf(m_events);
    snapshot->trash = listOf(m_trash);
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
    snapshot->slideshows = m_slideshows;
    ShellHooks &shell = ShellHooks::current();
    for (const auto &bookmark : kSnapshotBookmarks) {
        shell.bookmarkCurrent(bookmark.grid);
        if (const RecordPtr record = shell.bookmark(bookmark.grid))
            snapshot->bookmarks.push_back({bookmark.key, record->objectId()});
    }
    if (records == SnapshotRecords::Copies) {
        for (const auto &list : {QList<RecordPtr>(snapshot->photos.cbegin(), snapshot->photos.cend()),
                                 QList<RecordPtr>(snapshot->tags.cbegin(), snapshot->tags.cend()),
                                 QList<RecordPtr>(snapshot->events.cbegin(), snapshot->events.cend()), snapshot->trash})
            snapshot->originals.insert(snapshot->originals.end(), list.cbegin(), list.cend());
        QHash<const Record *, RecordPtr> trashCopies;
        for (RecordPtr &record : snapshot->trash) {
            RecordPtr copy = copyOfRecord(record);
            trashCopies.insert(record.get(), copy);
            record = std::move(copy);
        }
        snapshot->photos = copiesOf(snapshot->photos, trashCopies);
        snapshot->boxes = copiesOf(snapshot->boxes, trashCopies);
        snapshot->tags = copiesOf(snapshot->tags, trashCopies);
        snapshot->groups = copiesOf(snapshot->groups, trashCopies);
        snapshot->events = copiesOf(snapshot->events, trashCopies);
    }
    return snapshot;
}
