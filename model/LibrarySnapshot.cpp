#include "LibrarySnapshot.h"

#include "CoderCollections.h"
#include "KXCoderAdditions.h"
#include "KXDataDictionary.h"
#include "KXException.h"
#include "KeyedArchiver.h"

#include <algorithm>

namespace {

template<class Collection> QVariantList variantsOfRecords(const Collection &collection)
{
    QVariantList list;
    list.reserve(collection.size());
    // The archiver only reads the objects: the snapshot's shared fields are const.
    for (const auto &record : collection)
        list.append(platform::objectVariant(
            std::const_pointer_cast<std::remove_const_t<typename std::decay_t<decltype(record)>::element_type>>(
                record)));
    return list;
}

// tag -> tag -> set of photo identifiers, as plain dictionaries and sets keyed by numbers.
QVariant archivedTagGraph(const LibrarySnapshot::TagGraph &graph)
{
    platform::ArchivedDictionary outer;
    QList<double> keys = graph.keys();
    std::sort(keys.begin(), keys.end());
    for (double a : keys) {
        platform::ArchivedDictionary inner;
        const auto &row = graph[a];
        QList<double> innerKeys = row.keys();
        std::sort(innerKeys.begin(), innerKeys.end());
        for (double b : innerKeys) {
            platform::ArchivedSet photos;
            for (double id : row[b])
                photos.objects.append(id);
            inner.keys.append(b);
            inner.values.append(QVariant::fromValue(photos));
        }
        outer.keys.append(a);
        outer.values.append(QVariant::fromValue(inner));
    }
    return QVariant::fromValue(outer);
}

void encodeThumbnailStore(platform::KeyedArchiver &coder, const std::shared_ptr<KXDataDictionary> &store,
                          const QString &key)
{
    if (!store)
        return;
    try {
        store->setPersistentStoreCommitAllowed(true);
        store->persistentStoreCommit();
        store->persistentStoreCompactIfNeeded();
    } catch (const KXException &) {
        return; // left out: the next load starts with an empty store, which the grids refill
    }
    coder.encodeObject(store, key);
}

} // namespace

void LibrarySnapshot::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    encodeIntCustom(coder, version, QStringLiteral("Version"));
    encodeDoubleCustom(coder, objectCount, QStringLiteral("ObjectCount"));
    encodeIntCustom(coder, eventColor, QStringLiteral("EventColor"));
    // The two long lists of a large library are encoded on several threads.
    if (!photos.isEmpty())
        coder.encodeObjectList(photos.toList(), QStringLiteral("Photos"));
    if (!boxes.isEmpty())
        coder.encodeObjectList(boxes.toList(), QStringLiteral("Boxes"));
    encodeCollection(coder, variantsOfRecords(tags), QStringLiteral("Tags"));
    encodeCollection(coder, variantsOfRecords(groups), QStringLiteral("Groups"));
    encodeCollection(coder, variantsOfRecords(events), QStringLiteral("Events"));
    encodeCollection(coder, variantsOfRecords(trash), QStringLiteral("Trash"));
    encodeCollection(coder, QVariant(iPhotoMapKeys), QStringLiteral("iPhotoMapKeys"));
    encodeArrayAsObjectIds(coder, faceDetectQueue, QStringLiteral("FaceDetectQueue"));
    encodeArrayAsObjectIds(coder, boxesToCreate, QStringLiteral("BoxesToCreate"));
    if (!tagGraph.isEmpty())
        coder.encodeObject(archivedTagGraph(tagGraph), QStringLiteral("TagGraph"));
    encodeThumbnailStore(coder, fastPhotoGridThumbnails, QStringLiteral("FastPhotoGridThumbnails"));
    encodeThumbnailStore(coder, fastBoxGridThumbnails, QStringLiteral("FastBoxGridThumbnails"));
    encodeCollection(coder, QVariant(slideshows), QStringLiteral("Slideshows"));
    for (const Bookmark &bookmark : bookmarks)
        coder.encodeDouble(bookmark.objectId, QLatin1String(bookmark.key));
}
