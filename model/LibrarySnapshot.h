#pragma once

#include "Box.h"
#include "Codable.h"
#include "Event.h"
#include "Group.h"
#include "OrderedSet.h"
#include "Photo.h"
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
// root object, written under the object manager's class name and keys. Taken with copies of the records, it
// can be encoded on a worker while the main thread goes on changing the library, and the archive still shows
// the library as it was when it was taken, never half of an edit. Taken with the library's own records, it is
// how the object manager writes itself. The thumbnail stores are not copied: they lock themselves and are
// committed when the archive is written, as their index must describe their data files.
class LibrarySnapshot : public platform::Codable
{
public:
    using TagGraph = QHash<double, QHash<double, platform::OrderedSet<double>>>;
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
    QList<PhotoPtr> photos;
    QList<BoxPtr> boxes;
    QList<TagPtr> tags;
    QList<GroupPtr> groups;
    QList<EventPtr> events;
    QList<RecordPtr> trash;
    QStringList iPhotoMapKeys; // sorted
    QList<PhotoPtr> faceDetectQueue;
    QList<BoxPtr> boxesToCreate;
    TagGraph tagGraph;
    std::shared_ptr<KXDataDictionary> fastPhotoGridThumbnails;
    std::shared_ptr<KXDataDictionary> fastBoxGridThumbnails;
    QVariantList slideshows;
    std::vector<Bookmark> bookmarks;
    // The library's own records behind the copies: kept alive, so that a record deleted meanwhile is still
    // there to be named by the copies that refer to it.
    std::vector<RecordPtr> originals;
};
