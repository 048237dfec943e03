#pragma once

#include "Box.h"
#include "Codable.h"
#include "Event.h"
#include "Group.h"
#include "OrderedSet.h"
#include "Photo.h"
#include "SnapshotList.h"
#include "Tag.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <utility>
#include <vector>

class KXDataDictionary;

// What the library archive "Corvane.data" holds, taken from the object manager at one moment: the archive's
// root object, written under the object manager's class name and keys. Photos, boxes and tags are the blocks of
// fields they share with the snapshot until they write them (see SharedFields): taking them copies nothing, and
// nothing the main thread does afterwards reaches them. The photos' and boxes' blocks come in chunks that the
// snapshot shares with the library's lists (see LibraryRecordSet), which keep them from one snapshot to the next. Taken
// apart from the library (SnapshotRecords::Copies), groups and events are copies and the slideshows values of their
// own, and the snapshot can be encoded on a worker while the main thread goes on changing the library: the archive
// shows the library as it was when it was taken, never half of an edit. Taken with the library's own groups, events and
// slideshows, it is how the object manager writes itself. The thumbnail stores are not copied: they lock themselves and
// are committed when the archive is written, as their index must describe their data files.
class LibrarySnapshot : public platform::Codable
{
public:
    using TagGraph = QHash<double, QHash<double, platform::OrderedSet<double>>>;
    using Encodable = std::shared_ptr<const platform::Codable>;
    struct Bookmark
    {
        const char *key;
        double objectId;
    };

    QString className() const override { return QStringLiteral("ObjectManager"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &) override { }

    int version = 0;
    double objectCount = 0;
    int eventColor = 0;
    SnapshotList<Photo::Fields> photos;
    SnapshotList<Box::Fields> boxes;
    QList<std::shared_ptr<const Tag::Fields>> tags;
    QList<GroupPtr> groups;
    QList<EventPtr> events;
    // The trashed records' fields (a photo's, box's or tag's the same object as in its own list), and their
    // identifiers in the same order.
    QList<Encodable> trash;
    QList<double> trashIds;
    QStringList iPhotoMapKeys; // sorted
    QList<PhotoPtr> faceDetectQueue;
    QList<BoxPtr> boxesToCreate;
    TagGraph tagGraph;
    std::shared_ptr<KXDataDictionary> fastPhotoGridThumbnails;
    std::shared_ptr<KXDataDictionary> fastBoxGridThumbnails;
    QVariantList slideshows;
    std::vector<Bookmark> bookmarks;
    // Library records kept alive with the snapshot: those the fields name weakly (a box its photo and tag, a
    // photo its event) and those whose fields read them (a photo's last known file name), so that a record
    // deleted meanwhile is still there to be named.
    std::vector<RecordPtr> originals;
    // The library's tags, kept alive the same way: the library's own list, shared until either side changes it.
    QList<TagPtr> tagRecords;
};
