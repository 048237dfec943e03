// Every record kind written and read back through the keyed archiver, in the current layout (relations as
// identifier arrays) and in the layout of old archives (the related records themselves).
#include "LibraryFixture.h"

#include "ArchivePlaceholder.h"
#include "Dates.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryArchive.h"
#include "LibraryFingerprint.h"
#include "LibraryFolders.h"
#include "LibrarySnapshot.h"

#include <chrono>
#include <thread>

namespace object_manager_archive_test {

// Handed to load(), which sets it on the fresh manager before anything is decoded. Bytes made from
// currentLayout() or from records with identifier keys go with the first, bytes made from
// oldLayout() with the second.
constexpr int CurrentVersion = 1700;
constexpr int OldVersion = 1620;

// A missing relation prints as "-", so a record that lost its event, photo or key box gives a
// different line from one that still has it.
QString id(const RecordPtr &record)
{
    return record ? LibraryFolders::identifierText(record->objectId()) : "-";
}
// The distant past stands for "no date" and gets its own word. Other dates are printed as plain
// seconds with three decimals, such as 1200000000.000; the default number format has six
// significant digits and would hide differences of minutes or hours.
QString date(const QDateTime &d)
{
    return platform::isDistantPast(d) ? "past" : QString::number(platform::secondsSince1970(d), 'f', 3);
}

// Everything the archive keeps, in a fixed order, for comparing two libraries.
QString dump(const ObjectManager &m)
{
    // Nothing is sorted here, so two dumps are equal only if each collection also yields its
    // records in the same order. Trashed records come last, which means that a record moved
    // between the library and the trash changes its position as well as its flag.
    QStringList lines;
    QList<RecordPtr> records;
    for (const auto &r : m.photos())
        records << r;
    for (const auto &r : m.boxes())
        records << r;
    for (const auto &r : m.tags())
        records << r;
    for (const auto &r : m.groups())
        records << r;
    for (const auto &r : m.events())
        records << r;
    for (const auto &r : m.trash())
        records << r;
    for (const auto &record : records) {
        // The casts find the kind again after the six collections have been merged, so a trashed
        // photo or box is printed with the same fields as a live one. A record of no listed kind
        // would add no line.
        if (auto p = std::dynamic_pointer_cast<Photo>(record)) {
            QStringList tags, boxes;
            // Tags are held with a count, and the count is part of the text: a tag with identifier
            // 5 that the photo holds twice prints as 5x2. Losing one of the two in an archive
            // would otherwise go unnoticed.
            for (const auto &t : p->tags())
                tags << id(t) + "x" + QString::number(p->tags().countForObject(t));
            for (const auto &b : p->boxes())
                boxes << id(b);
            // An unset iPhotoId prints as "nil", which keeps it apart from one set to 0. The date
            // of detection is left out of this list, as old archives have none; the old layout
            // test looks at it separately.
            lines << QStringList {"photo", id(p), p->iPhotoId() ? QString::number(*p->iPhotoId()) : "nil",
                                  QString::number(p->aspectRatio()), p->caption(), p->comment(), date(p->date()),
                                  QString::number(p->dateNumber()), QString::number(p->faceDetected()), p->guid(),
                                  date(p->metaModDate()), date(p->modDate()), QString::number(p->rating()),
                                  QString::number(p->rotation()), QString::number(p->rotatedDegrees()),
                                  QString::number(p->trash()), date(p->dateUploaded()), p->lastKnownImageFileName(),
                                  // the shared empty event is written as -1 and comes back as none
                                  p->event() && p->event()->objectId() >= 0 ? id(p->event()) : "-", tags.join(","),
                                  boxes.join(",")}
                         .join("|");
        } else if (auto b = std::dynamic_pointer_cast<Box>(record)) {
            // QString::arg writes a double with six significant digits, here and in oldLayout().
            // Face rectangles are therefore compared to that precision, and what the old text form
            // cuts off does not show as a difference.
            const QRectF r = b->faceScaleRect();
            lines << QStringList {"box",
                                  id(b),
                                  QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()),
                                  QString::number(b->trash()),
                                  id(b->photo()),
                                  id(b->tag()),
                                  date(b->dateCreated()),
                                  date(b->dateModified()),
                                  QString::number(b->imageBeingCreated())}
                         .join("|");
        } else if (auto t = std::dynamic_pointer_cast<Tag>(record)) {
            // Photos carry their counts as the tags of a photo do, while boxes and groups are
            // listed by identifier alone. Both directions of a relation are printed, so a photo
            // that knows its tag without the tag knowing the photo changes the text.
            QStringList photos, boxes, groups;
            for (const auto &p : t->photos())
                photos << id(p) + "x" + QString::number(t->photos().countForObject(p));
            for (const auto &b : t->boxes())
                boxes << id(b);
            for (const auto &g : t->groups())
                groups << id(g);
            lines << QStringList {"tag",
                                  id(t),
                                  t->name(),
                                  t->city(),
                                  t->note(),
                                  t->latitude(),
                                  date(t->date()),
                                  date(t->modDate()),
                                  QString::number(t->person()),
                                  QString::number(t->autoshare()),
                                  QString::number(t->addressBook()),
                                  t->emails().join(","),
                                  t->mobiles().join(","),
                                  id(t->keyBox()),
                                  photos.join(","),
                                  boxes.join(","),
                                  groups.join(",")}
                         .join("|");
        } else if (auto g = std::dynamic_pointer_cast<Group>(record)) {
            QStringList tags;
            for (const auto &t : g->tags())
                tags << id(t);
            lines << QStringList {"group", id(g), g->name(), tags.join(",")}.join("|");
        } else if (auto e = std::dynamic_pointer_cast<Event>(record)) {
            QStringList photos;
            for (const auto &p : e->storedPhotos())
                photos << id(p);
            lines << QStringList {"event",
                                  id(e),
                                  e->name(),
                                  date(e->date()),
                                  QString::number(e->color()),
                                  id(e->keyPhoto()),
                                  photos.join(",")}
                         .join("|");
        }
    }
    return lines.join("\n");
}

// A record as old archives wrote it: the class name and the fields, whose values may be other such records.
struct OldRecord : platform::Codable
{
    // The name is what className() reports, so the archive labels the object "Photo" or "Box" and
    // the unarchiver builds the library's own class from it. The fields are a list of pairs,
    // written in the order given.
    QString name;
    QList<QPair<QString, QVariant>> fields;
    QString className() const override { return name; }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        // Scalars were written by the coder itself, everything else as objects.
        static const QStringList floats = {"AspectRatio", "RotatedDegrees"};
        static const QStringList ints = {"Rating", "Rotation", "Color"};
        static const QStringList bools
            = {"FaceDetected", "Trash", "Person", "AutoShare", "AddressBook", "ImageBeingCreated"};
        // The key alone picks the encoding, not the type of the variant. Rating is written as an
        // int32, while BoxId, though a double, is in none of the three lists and goes out as an
        // object. A new scalar key has to be added to its list, or it is written as an object too.
        for (const auto &[key, value] : fields) {
            if (floats.contains(key))
                coder.encodeFloat(value.toFloat(), key);
            else if (ints.contains(key))
                coder.encodeInt32(value.toInt(), key);
            else if (bools.contains(key))
                coder.encodeBool(value.toBool(), key);
            else
                coder.encodeObject(value, key);
        }
    }
    // These records are only ever written. Reading the bytes gives Photo, Box and the other
    // library classes, so there is nothing to restore here.
    void initWithCoder(platform::KeyedUnarchiver &) override { }
};

// Builds a library, turns it into an array of records in either layout and loads the bytes into a
// fresh manager. The library lives in the one shared ObjectManager, which load() replaces, so a
// test has to take its dump, dates and identifiers from the old library before it calls load().
class ObjectManagerArchive : public LibraryFixture
{
protected:
    // A small library with every kind of record and relation, one photo in the trash.
    void buildLibrary()
    {
        // Later tests lean on this content: Anna is the first tag and lives in Bergen, two photos
        // and three boxes stay outside the trash, and the trash is not empty. A field set here
        // must also be written by oldLayout() if dump() prints it; a rotation, for instance, has
        // no entry there.
        PhotoPtr p1 = addPhoto("p1"), p2 = addPhoto("p2"), p3 = addPhoto("p3");
        p1->setDate(QDateTime::fromSecsSinceEpoch(1200000000, Qt::UTC));
        p1->setRating(3);
        p1->setAspectRatio(1.5f);
        p1->setComment("at the lake");
        p2->setGuid("GUID-2");
        p2->setiPhotoId(77);
        BoxPtr b1 = addBox(p1), b2 = addBox(p1, 0.5), b3 = addBox(p2), b4 = addBox(p3);
        b2->setImageBeingCreated(true);
        TagPtr anna = addTag("Anna", {b1, b3});
        TagPtr bob = addTag("Bob", {b2, b4});
        anna->setKeyBox(b3);
        anna->setEmails({"anna@example.org"});
        anna->setCity("Bergen");
        anna->setLatitude("60.39");
        bob->setPerson(false);
        bob->setMobiles({"+47 1234"});
        GroupPtr family = Group::createWithName("Family");
        manager().addGroupToLibrary(family);
        anna->setGroups({family});
        EventPtr trip = Event::createWithName("Trip");
        trip->addPhotos({p1, p2});
        trip->setKeyPhoto(p2);
        trip->setDate(QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC));
        manager().addEventToLibrary(trip);
        // Comes after the tags have been given out, so the trashed photo already has a box and,
        // through it, a relation to Bob. Its box b4 leaves the manager's boxes along with it, and
        // b1, b2 and b3 remain.
        manager().movePhotoToTrash(p3);
    }

    // Puts the records themselves into the array, and their own encoders then write the relations
    // as identifiers. The collections follow the same order as in dump(), and oldLayout() takes
    // its list of records from here.
    QVariantList currentLayout() const
    {
        QVariantList all;
        const ObjectManager &m = ObjectManager::sharedManager();
        for (const auto &r : m.photos())
            all << platform::objectVariant(r);
        for (const auto &r : m.boxes())
            all << platform::objectVariant(r);
        for (const auto &r : m.tags())
            all << platform::objectVariant(r);
        for (const auto &r : m.groups())
            all << platform::objectVariant(r);
        for (const auto &r : m.events())
            all << platform::objectVariant(r);
        for (const auto &r : m.trash())
            all << platform::objectVariant(r);
        return all;
    }

    // The same records in the old form.
    QVariantList oldLayout() const
    {
        // Holds one old record for each identifier, whatever its kind, so every mention of a photo
        // or box leads to the same object. Relations run in circles, from a photo to its box and
        // back, and could not be written as nested copies.
        QHash<double, std::shared_ptr<OldRecord>> olds;
        auto old = [&](const RecordPtr &r) -> QVariant {
            if (!r)
                return QVariant();
            auto &slot = olds[r->objectId()];
            if (!slot)
                slot = std::make_shared<OldRecord>();
            return QVariant::fromValue(platform::CodablePtr(slot));
        };
        // A date that is not set is written as a null value, not as the distant past. The dump
        // prints "past" for such a date, so reading the null has to give the distant past again.
        auto oldDate = [](const QDateTime &d) { return platform::isDistantPast(d) ? QVariant() : QVariant(d); };
        QList<RecordPtr> all;
        for (const QVariant &v : currentLayout())
            all << std::dynamic_pointer_cast<Record>(platform::objectFromVariant(v));
        for (const auto &r : all) {
            // Makes sure the entry exists before the next line dereferences it, since looking up
            // an unknown key in the hash would insert a null pointer.
            old(r);
            // This refers to the record behind the shared pointer, not to the slot in the hash.
            // The calls of old() below may insert entries and move the slots, and the reference
            // stays valid all the same.
            OldRecord &o = *olds[r->objectId()];
            o.fields.clear();
            if (auto p = std::dynamic_pointer_cast<Photo>(r)) {
                o.name = "Photo";
                platform::ArchivedSet boxes;
                for (const auto &b : p->boxes())
                    boxes.objects << old(b);
                platform::ArchivedCountedSet tags;
                // The comma joins two appends into the one statement of the loop. The lists run in
                // parallel: entry n of counts is the number of times entry n of objects is held.
                for (const auto &t : p->tags())
                    tags.objects << old(t), tags.counts << p->tags().countForObject(t);
                // Event, Tags and Boxes hold the related records here, not their identifiers. An
                // empty guid is written as null, and an event with a negative identifier, the
                // shared empty one, as no event.
                o.fields = {{"iPhotoId", p->iPhotoId() ? QVariant(*p->iPhotoId()) : QVariant()},
                            {"PhotoId", p->objectId()},
                            {"AspectRatio", p->aspectRatio()},
                            {"Caption", p->caption()},
                            {"Comment", p->comment()},
                            {"Date", oldDate(p->date())},
                            {"FaceDetected", p->faceDetected()},
                            {"GUID", p->guid().isEmpty() ? QVariant() : QVariant(p->guid())},
                            {"MetaModDate", oldDate(p->metaModDate())},
                            {"ModDate", oldDate(p->modDate())},
                            {"Rating", p->rating()},
                            {"Trash", p->trash()},
                            {"UploadDate", oldDate(p->dateUploaded())},
                            {"LastKnownImageFileName", p->lastKnownImageFileName()},
                            {"Event", p->event() && p->event()->objectId() >= 0 ? old(p->event()) : QVariant()},
                            {"Tags", QVariant::fromValue(tags)},
                            {"Boxes", QVariant::fromValue(boxes)}};
            } else if (auto b = std::dynamic_pointer_cast<Box>(r)) {
                o.name = "Box";
                const QRectF f = b->faceScaleRect();
                // The rectangle is one string with origin and size in nested braces: x 0.5, y 0.25
                // and a width and height of 0.125 give {{0.5, 0.25}, {0.125, 0.125}}.
                o.fields
                    = {{"BoxId", b->objectId()},
                       {"FaceScaleRect",
                        QStringLiteral("{{%1, %2}, {%3, %4}}").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())},
                       {"Trash", b->trash()},
                       {"Photo", old(b->photo())},
                       {"Tag", old(b->tag())},
                       {"CreatedDate", oldDate(b->dateCreated())},
                       {"ModifiedDate", oldDate(b->dateModified())},
                       {"UploadDate", oldDate(b->dateUploaded())},
                       {"ImageBeingCreated", b->imageBeingCreated()}};
            } else if (auto t = std::dynamic_pointer_cast<Tag>(r)) {
                o.name = "Tag";
                platform::ArchivedCountedSet photos;
                for (const auto &p : t->photos())
                    photos.objects << old(p), photos.counts << t->photos().countForObject(p);
                // The container depends on who holds the relation. A tag writes its boxes and
                // groups as ordered lists, a photo writes its boxes as a set, and only the
                // relation between photos and tags carries counts.
                QVariantList boxes, groups;
                for (const auto &b : t->boxes())
                    boxes << old(b);
                for (const auto &g : t->groups())
                    groups << old(g);
                o.fields = {{"TagId", t->objectId()},
                            {"City", t->city()},
                            {"Date", oldDate(t->date())},
                            {"Latitude", t->latitude()},
                            {"ModDate", oldDate(t->modDate())},
                            {"Name", t->name()},
                            {"Person", t->person()},
                            {"AutoShare", t->autoshare()},
                            {"AddressBook", t->addressBook()},
                            {"UploadDate", oldDate(t->dateUploaded())},
                            {"Emails", QVariant(t->emails())},
                            {"Mobiles", QVariant(t->mobiles())},
                            {"KeyBox", old(t->keyBox())},
                            {"Photos", QVariant::fromValue(photos)},
                            {"Boxes", boxes},
                            {"Groups", groups}};
            } else if (auto g = std::dynamic_pointer_cast<Group>(r)) {
                o.name = "Group";
                platform::ArchivedSet tags;
                for (const auto &t : g->tags())
                    tags.objects << old(t);
                o.fields = {{"GroupId", g->objectId()}, {"Name", g->name()}, {"Tags", QVariant::fromValue(tags)}};
            } else if (auto e = std::dynamic_pointer_cast<Event>(r)) {
                o.name = "Event";
                QVariantList photos;
                for (const auto &p : e->storedPhotos())
                    photos << old(p);
                o.fields = {{"EventId", e->objectId()}, {"Date", oldDate(e->date())}, {"Name", e->name()},
                            {"Color", e->color()},      {"Photos", photos},           {"KeyPhoto", old(e->keyPhoto())}};
            }
            // E-mail addresses and mobile numbers arrive as string lists and are replaced in place
            // by lists of variants, the form the other arrays here have. An empty string list
            // becomes an empty array and not a null value.
            for (auto &[key, value] : o.fields)
                if (value.typeId() == QMetaType::QStringList) {
                    QVariantList list;
                    for (const QString &s : value.toStringList())
                        list << s;
                    value = list;
                }
        }
        // The array holds the very objects that the relations point to, in the order of
        // currentLayout(), so the top level adds no second version of any record.
        QVariantList result;
        for (const auto &r : all)
            result << old(r);
        return result;
    }

    // Reads the records into a fresh library as the library's loader does.
    void load(const QByteArray &bytes, int version)
    {
        // The order matters: the old manager goes first, and the new one has its version before
        // the unarchiver runs, because the records are decoded during that call. The reference is
        // taken after the reset, as one taken earlier would refer to the discarded manager.
        ObjectManager::resetSharedManager();
        ObjectManager &m = manager();
        m.setArchiveVersion(version);
        QString error;
        const QVariant root = platform::KeyedUnarchiver::unarchiveObjectWithData(bytes, &error);
        // A failed ASSERT leaves only load(), not the test that called it. The test then carries
        // on with a library that was never filled.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The records are gathered here first and handed to the manager as whole collections once
        // the array has been read to its end.
        ObjectManager::PhotoSet photos;
        ObjectManager::BoxSet boxes;
        ObjectManager::TagList tags;
        ObjectManager::GroupSet groups;
        ObjectManager::EventSet events;
        ObjectManager::RecordSet trash;
        const QVariantList all = root.toList();
        for (const QVariant &value : all) {
            // The cast gives null for an object that is no library record, such as one whose class
            // the unarchiver does not know, and the load stops there. For photos and boxes the
            // decoded trash flag, not the place in the array, decides between the library and the
            // trash.
            auto record = std::dynamic_pointer_cast<Record>(platform::objectFromVariant(value));
            ASSERT_TRUE(record);
            if (auto p = std::dynamic_pointer_cast<Photo>(record))
                (p->trash() ? trash.addObject(p) : photos.addObject(p));
            else if (auto b = std::dynamic_pointer_cast<Box>(record))
                (b->trash() ? trash.addObject(b) : boxes.addObject(b));
            else if (auto t = std::dynamic_pointer_cast<Tag>(record))
                tags.append(t);
            else if (auto g = std::dynamic_pointer_cast<Group>(record))
                groups.addObject(g);
            else if (auto e = std::dynamic_pointer_cast<Event>(record))
                events.addObject(e);
        }
        m.setPhotos(photos);
        m.setBoxes(boxes);
        m.setTags(tags);
        m.setGroups(groups);
        m.setEvents(events);
        m.setTrash(trash);
        // Has to follow the six setters. A relation in the current layout is only an identifier,
        // and a photo may be decoded before the box it names, so records can be connected reliably
        // only when the whole library is in place.
        m.rebuildAfterDecoding();
    }
};

TEST_F(ObjectManagerArchive, EveryRecordKindRoundTripsInTheCurrentLayout)
{
    buildLibrary();
    const QString before = dump(manager());
    QString error;
    const QByteArray bytes = platform::KeyedArchiver::archivedDataWithRootObject(QVariant(currentLayout()), &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    // The key names can be found as plain text in the bytes. Without this check the test would
    // also pass if the records were written in some other form that can be read back.
    EXPECT_TRUE(bytes.contains("TagsXYZIds") && bytes.contains("PhotosXYZCounts") && bytes.contains("BoxIds"));
    load(bytes, CurrentVersion);
    EXPECT_EQ(dump(manager()).toStdString(), before.toStdString());
    EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
}

TEST_F(ObjectManagerArchive, EveryRecordKindIsReadFromTheOldLayout)
{
    buildLibrary();
    const QString before = dump(manager());
    QString error;
    const QByteArray bytes = platform::KeyedArchiver::archivedDataWithRootObject(QVariant(oldLayout()), &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    // The counterpart of the check in the test above: no identifier array was written, so the
    // relations found after loading come from the nested records.
    EXPECT_FALSE(bytes.contains("XYZIds"));
    load(bytes, OldVersion);
    // Old archives kept no detection date.
    QString expected = before;
    EXPECT_EQ(dump(manager()).toStdString(), expected.toStdString());
    // The dump leaves out the date of detection, so it is checked here. No key is written for it,
    // and the photos must come back with the distant past.
    for (const auto &photo : manager().photos())
        EXPECT_TRUE(platform::isDistantPast(photo->dateDetected()));
    EXPECT_EQ(libraryViolation(manager()).toStdString(), "");
}

// Loading is no modification: a tag's key box is restored without touching its modification date.
TEST_F(ObjectManagerArchive, LoadingKeepsModificationDatesAndRaisesTheCounter)
{
    buildLibrary();
    TagPtr anna = manager().tagForName("Anna");
    // Lies in 2001, so a setter that stamped the tag with the present time during loading could
    // not go unnoticed. It is set after the library is built, when the tag's other details are
    // already in place.
    const QDateTime stamped = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
    anna->setModDate(stamped);
    // Read before load() discards the manager. If the counter stands at 12, the largest identifier
    // is 11, and the first one given out after loading must be 12 again.
    const double largest = manager().objectCount() - 1;
    // Only the array of records is archived, without the manager, so the bytes hold no counter.
    const QByteArray bytes = platform::KeyedArchiver::archivedDataWithRootObject(QVariant(currentLayout()));
    load(bytes, CurrentVersion);
    EXPECT_EQ(manager().tagForName("Anna")->modDate(), stamped);
    // An unchanged date would prove little if the key box had not been restored at all.
    EXPECT_TRUE(manager().tagForName("Anna")->keyBox());
    // The archive's counter was lost (0): the next identifier still lies above every identifier in use.
    EXPECT_EQ(manager().nextObjectId(), largest + 1);
}

// Identifiers that are no identifiers, records of the wrong kind and identifiers of records that are gone
// are dropped; a record without a valid identifier of its own is kept under a new one.
TEST_F(ObjectManagerArchive, BadIdentifiersAreDropped)
{
    buildLibrary();
    PhotoPtr p1 = manager().photos().allObjects().first();
    TagPtr anna = manager().tagForName("Anna");
    // Uses the old record as a vehicle for any class name and any set of keys, including values
    // the library's own encoders would not produce. The class named here decides who reads the
    // fields.
    auto forged = [&](const QString &className, QList<QPair<QString, QVariant>> fields) {
        auto record = std::make_shared<OldRecord>();
        record->name = className;
        record->fields = fields;
        return QVariant::fromValue(platform::CodablePtr(record));
    };
    QVariantList all = currentLayout();
    // Both relations are bad in different ways: the photo identifier belongs to Anna, a tag, and
    // the tag identifier is not a whole number. The numbers from 900 up lie far above those of the
    // small library and collide with none of them.
    all << forged("Box", {{"BoxId", 900.0}, {"PhotoId", anna->objectId()}, {"TagId", 1.5}});
    // Here the record's own identifier is invalid and its photo is a real one, so the box has to
    // survive under another number.
    all << forged("Box", {{"BoxId", -3.0}, {"PhotoId", p1->objectId()}});
    // Of the five entries only Anna's identifier is good. The others are a photo, a number no
    // record has, a NaN and a string, which leaves one tag in the group.
    all << forged("Group",
                  {{"GroupId", 901.0},
                   {"Name", "Odd"},
                   {"TagIds", QVariantList {anna->objectId(), p1->objectId(), 5000.0, qQNaN(), "7"}}});
    // Two photo identifiers stand against a single count. The first one names a real photo, yet
    // neither is taken, since the pairing of the two arrays can no longer be relied on.
    all << forged("Tag",
                  {{"TagId", 902.0},
                   {"Name", "Skewed"},
                   {"BoxIds", QVariantList {1.0}},
                   {"PhotosXYZIds", QVariantList {p1->objectId(), 3.0}},
                   {"PhotosXYZCounts", QVariantList {2}}});
    load(platform::KeyedArchiver::archivedDataWithRootObject(QVariant(all)), CurrentVersion);
    const auto box = std::dynamic_pointer_cast<Box>(manager().objectForId(900));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->photo(), nullptr); // the identifier names a tag
    EXPECT_EQ(box->tag(), nullptr); // no whole number
    // Three boxes come from the library, as b4 went to the trash with its photo. Box 900 and the
    // renumbered one make five.
    EXPECT_EQ(manager().boxes().count(), 5); // the box numbered -3 is renumbered
    // Counts records that received a new identifier of their own. The dropped relations of the
    // other forged records do not add to it.
    EXPECT_EQ(manager().readRepairs().renumbered, 1);
    const auto odd = std::dynamic_pointer_cast<Group>(manager().objectForId(901));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->tags().count(), 1);
    const auto skewed = std::dynamic_pointer_cast<Tag>(manager().objectForId(902));
    ASSERT_TRUE(skewed);
    EXPECT_TRUE(skewed->photos().isEmpty()); // identifier and count arrays of different lengths
}

// Stands for the slideshow engine's settings record, whose class the library does not know.
struct SlideshowSettings : platform::Codable
{
    explicit SlideshowSettings(QString n = {})
        : name(std::move(n))
    { }
    QString className() const override { return QStringLiteral("CorvaneTestSlideshow"); }
    // The name goes out under the key that placeholderName() searches for, so the two have to
    // change together.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override { coder.encodeObject(name, "Name"); }
    void initWithCoder(platform::KeyedUnarchiver &coder) override { name = coder.decodeString("Name"); }
    QString name;
};

// Reads the name out of an object that was kept without its class. It returns an empty string both
// for an object that is no placeholder and for one without the field, so a comparison with a real
// name fails in either case.
QString placeholderName(const platform::CodablePtr &object)
{
    const auto placeholder = std::dynamic_pointer_cast<platform::ArchivePlaceholder>(object);
    if (!placeholder)
        return {};
    for (const auto &field : placeholder->fields())
        if (field.key == QLatin1String("Name"))
            return field.value.value.toString();
    return {};
}

TEST_F(ObjectManagerArchive, SavedSlideshowsAreReachableByIndexAndKeptUnchangedAcrossSaves)
{
    ObjectManager &m = manager();
    m.appendSlideshow(std::make_shared<SlideshowSettings>("Summer"));
    m.appendSlideshow(std::make_shared<SlideshowSettings>("Winter"));
    EXPECT_TRUE(m.replaceSlideshowAtIndex(1, std::make_shared<SlideshowSettings>("Spring")));
    // With two slideshows the valid indexes are 0 and 1. Index 2, one past the end, is refused as
    // well: replacing never appends. The checks further down show that the refused calls left the
    // list alone.
    for (int index : {-1, 2})
        EXPECT_FALSE(m.replaceSlideshowAtIndex(index, std::make_shared<SlideshowSettings>("Lost")));
    EXPECT_FALSE(m.replaceSlideshowAtIndex(0, nullptr));
    EXPECT_EQ(std::dynamic_pointer_cast<SlideshowSettings>(m.slideshowForIndex(1))->name, "Spring");
    EXPECT_EQ(m.slideshowForIndex(-1), nullptr);
    EXPECT_EQ(m.slideshowForIndex(2), nullptr);

    // Read back without the engine: opaque, in order, and written again as they were.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QString error;
        ASSERT_TRUE(LibraryArchive::save(libraryDir, &error)) << error.toStdString();
        // Discards the slideshows in memory, so those found after loading can only come from the
        // saved library.
        ObjectManager::resetSharedManager();
        ASSERT_EQ(LibraryArchive::load(libraryDir, &error), LibraryArchive::LoadResult::Loaded) << error.toStdString();
        ASSERT_EQ(manager().slideshows().size(), 2);
        EXPECT_EQ(placeholderName(manager().slideshowForIndex(0)), "Summer");
        EXPECT_EQ(placeholderName(manager().slideshowForIndex(1)), "Spring");
        EXPECT_EQ(manager().slideshowForIndex(1)->className(), "CorvaneTestSlideshow");
    }
}

// The library's root as the synchronous save writes it: the object manager itself.
struct ManagerRoot : platform::Codable
{
    // Gives the root the class name of the manager and passes the encoding on to it. The shared
    // manager is looked up when the root is encoded, so each new archive shows the library as it
    // is at that moment.
    QString className() const override { return "ObjectManager"; }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        ObjectManager::sharedManager().encodeWithCoder(coder);
    }
    void initWithCoder(platform::KeyedUnarchiver &) override { }
};

// Encodes one root object and returns its bytes, or records a failure and returns nothing. The
// check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
QByteArray archived(const platform::CodablePtr &root)
{
    QString error;
    const QByteArray bytes = platform::KeyedArchiver::archivedDataWithRootObject(root, &error);
    EXPECT_FALSE(bytes.isEmpty()) << error.toStdString();
    return bytes;
}

// A save that encodes copies of the records on a worker writes exactly what the synchronous save writes at the
// moment the copies were taken; edits made meanwhile on this thread reach neither that archive nor its
// fingerprint, and the next save has them.
TEST_F(ObjectManagerArchive, ASnapshotEncodedOnAWorkerWritesTheLibraryAsItWasWhenTaken)
{
    buildLibrary();
    ObjectManager &m = manager();
    // Both references, the bytes and the fingerprint, are taken before the snapshot and before any
    // edit, so they describe the same moment as the snapshot.
    const QByteArray synchronous = archived(std::make_shared<ManagerRoot>());
    const quint64 fingerprint = LibraryFingerprint::compute(m);

    const auto snapshot = m.archiveSnapshot(ObjectManager::SnapshotRecords::Copies);
    QByteArray fromWorker;
    quint64 workerFingerprint = 0;
    // The worker works on the snapshot alone and never on the manager, which this thread goes on
    // editing. Its two results go into locals that are not read until it has been joined.
    std::thread worker([&] {
        workerFingerprint = LibraryFingerprint::compute(*snapshot);
        fromWorker = archived(snapshot);
    });
    // The edits reach a tag, a box, a photo, the trash and the lists themselves, and they may run
    // before, during or after the encoding on the worker.
    const PhotoPtr p1 = *m.photos().begin();
    const BoxPtr b1 = *m.boxes().begin();
    m.tags().first()->setName("Bertha");
    b1->setFaceScaleRect(QRectF(0.5, 0.25, 0.125, 0.125));
    p1->setRating(1);
    m.movePhotoToTrash(p1);
    addTag("Carl", {addBox(addPhoto("p4"))});
    // Has to come before the results are read. No ASSERT may stand between the start of the thread
    // and this line either, because an early return would destroy a running thread and end the
    // process.
    worker.join();

    EXPECT_EQ(fromWorker.toStdString(), synchronous.toStdString());
    EXPECT_EQ(workerFingerprint, fingerprint);
    // The worker may have finished before the first edit. Encoding the snapshot once more, now
    // that the edits are certainly done, tests its independence whatever the timing was.
    EXPECT_EQ(archived(snapshot), synchronous) << "the copies keep the moment they were taken";
    const QByteArray next = archived(std::make_shared<ManagerRoot>());
    // The two names and the side length of the moved face show that the edits did reach the live
    // library.
    EXPECT_TRUE(next.contains("Bertha") && next.contains("Carl") && next.contains("0.125"));
    EXPECT_NE(LibraryFingerprint::compute(m), fingerprint);
}

// Photos, boxes and tags share their fields with a snapshot until they write them; groups, events and slideshows
// are taken apart. Whatever the library then changes, through a record or through the library, reaches neither
// the snapshot's archive nor its fingerprint, and a copy of a tag that shares its fields changes only itself.
TEST_F(ObjectManagerArchive, NoEditAfterASnapshotReachesIt)
{
    // Finds the photo by its position when the edit runs, because each row of the table works on a
    // library built anew. Only 0 and 1 are valid after buildLibrary(), and for boxes 0 to 2.
    const auto photo = [](ObjectManager &m, int index) { return *std::next(m.photos().begin(), index); };
    const auto box = [](ObjectManager &m, int index) { return *std::next(m.boxes().begin(), index); };
    const struct
    {
        const char *what;
        std::function<void(ObjectManager &)> edit;
        // False only for the edited copy of a tag. In that row the live library has to produce the
        // same bytes as before, in the others different ones.
        bool changesLibrary = true;
    } edits[] = {
        {"a caption", [&](ObjectManager &m) { photo(m, 0)->setCaption("by the water"); }},
        {"a photo turned, with its faces", [&](ObjectManager &m) { photo(m, 0)->setRotation(1); }},
        {"a photo tagged directly", [&](ObjectManager &m) { photo(m, 1)->addTag(m.tags().last()); }},
        {"a photo trashed", [&](ObjectManager &m) { m.movePhotoToTrash(photo(m, 1)); }},
        {"a face moved", [&](ObjectManager &m) { box(m, 0)->setFaceScaleRect(QRectF(0.5, 0.5, 0.25, 0.25)); }},
        {"faces named",
         [&](ObjectManager &m) {
             m.addBoxesToTag({box(m, 0), box(m, 2)}, m.tags().last());
         }},
        {"a tag's details",
         [](ObjectManager &m) {
             m.tags().first()->setEmails({"anna@example.com"});
             m.tags().first()->setKeyBox(nullptr);
         }},
        {"a copy of a tag edited",
         [](ObjectManager &m) {
             // The copy starts out with the same shared fields as the tag. The first write has to
             // separate them, or the library's Anna would turn into Annie from Oslo.
             const TagPtr copy = m.tags().first()->mutableCopy();
             copy->setName("Annie");
             copy->setCity("Oslo");
             EXPECT_EQ(m.tags().first()->name(), "Anna");
             EXPECT_EQ(m.tags().first()->city(), "Bergen");
         },
         false},
        {"a group renamed", [](ObjectManager &m) { m.groups().begin()->get()->setName("Friends"); }},
        {"an event renamed", [](ObjectManager &m) { m.events().begin()->get()->setName("Journey"); }},
        {"a slideshow changed",
         [](ObjectManager &m) {
             // Changes the settings object directly, without a call to the manager that could
             // notice it. The snapshot can stay as it was only if it holds something of its own
             // for the slideshow.
             std::dynamic_pointer_cast<SlideshowSettings>(m.slideshowForIndex(0))->name = "Autumn";
         }},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.what);
        // Each row starts from a new library, so the edits do not add up and a failure belongs to
        // the row named in the trace.
        ObjectManager::resetSharedManager();
        buildLibrary();
        ObjectManager &m = manager();
        m.appendSlideshow(std::make_shared<SlideshowSettings>("Summer"));
        const QByteArray before = archived(std::make_shared<ManagerRoot>());
        const quint64 fingerprint = LibraryFingerprint::compute(m);
        const auto snapshot = m.archiveSnapshot(ObjectManager::SnapshotRecords::Copies);

        edit.edit(m);

        EXPECT_EQ(archived(snapshot).toStdString(), before.toStdString());
        EXPECT_EQ(LibraryFingerprint::compute(*snapshot), fingerprint);
        // Compares the outcome with what the row expects, which also catches an edit that has no
        // effect and would let the checks above pass for nothing.
        EXPECT_EQ(archived(std::make_shared<ManagerRoot>()) != before, edit.changesLibrary);
    }
}

// The library's photos and boxes keep their fields between snapshots and a snapshot takes again only what changed
// since the last one (a first snapshot, or the one prepared when the library was read): whatever changed, its
// archive is the one a walk over every record gives, and the earlier snapshot, still held, keeps its own.
TEST_F(ObjectManagerArchive, ALaterSnapshotHasEveryChangeSinceTheLast)
{
    const auto photo = [](ObjectManager &m, int index) { return *std::next(m.photos().begin(), index); };
    const auto box = [](ObjectManager &m, int index) { return *std::next(m.boxes().begin(), index); };
    const struct
    {
        const char *what;
        std::function<void(ObjectManager &)> edit;
    } edits[] = {
        {"a caption", [&](ObjectManager &m) { photo(m, 1)->setCaption("by the water"); }},
        {"a photo turned, with its faces", [&](ObjectManager &m) { photo(m, 0)->setRotation(1); }},
        {"a photo trashed", [&](ObjectManager &m) { m.movePhotoToTrash(photo(m, 0)); }},
        {"a photo put back from the trash",
         [&](ObjectManager &m) { m.removePhotoFromTrash(std::dynamic_pointer_cast<Photo>(*m.trash().begin())); }},
        {"a photo deleted", [&](ObjectManager &m) { m.deletePhotoFromLibrary(photo(m, 0)); }},
        {"a photo added with a face", [&](ObjectManager &) { addBox(addPhoto("p9")); }},
        {"a face moved", [&](ObjectManager &m) { box(m, 1)->setFaceScaleRect(QRectF(0.5, 0.5, 0.25, 0.25)); }},
        {"faces named",
         [&](ObjectManager &m) {
             m.addBoxesToTag({box(m, 0), box(m, 2)}, m.tags().last());
         }},
        {"a face removed", [&](ObjectManager &m) { m.removeBoxFromPhoto(box(m, 0)); }},
        {"the photos replaced",
         [&](ObjectManager &m) {
             // Leaves a single photo in the list. The change comes through the setter, so a
             // snapshot that followed only edits of single records would miss it.
             ObjectManager::PhotoSet photos;
             photos.addObject(photo(m, 1));
             m.setPhotos(photos);
         }},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.what);
        ObjectManager::resetSharedManager();
        buildLibrary();
        ObjectManager &m = manager();
        // Serves as the starting point for the later snapshot and is held to the end of the round,
        // so the two exist side by side when the first is encoded again.
        const auto first = m.archiveSnapshot(ObjectManager::SnapshotRecords::Copies);
        const QByteArray before = archived(first);

        edit.edit(m);
        // The face-image thread takes the faces waiting for their images off the queue the archive lists: both
        // snapshots below are taken once it has, so that they differ in nothing but how they were taken.
        for (int wait = 0; wait < 5000 && !m.boxesToCreate().isEmpty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Taken from the manager's own lists, which still know what has changed since the first
        // snapshot. The wait above gives up after 5000 rounds of a millisecond, and the comparison
        // then goes ahead with the queue as it is.
        const auto later = m.archiveSnapshot(ObjectManager::SnapshotRecords::Copies);
        const QByteArray kept = archived(later);
        // Copies of the lists keep nothing: their snapshot walks every record.
        m.setPhotos(ObjectManager::PhotoSet(m.photos()));
        m.setBoxes(ObjectManager::BoxSet(m.boxes()));
        // The reference result: the same library a moment later, with nothing to reuse for photos
        // and boxes. A change that the quicker way overlooked shows as a difference between the
        // two archives.
        const auto walked = m.archiveSnapshot(ObjectManager::SnapshotRecords::Copies);

        // Makes sure the edit did something. Otherwise a later snapshot that simply repeated the
        // first would pass the comparison with the full walk.
        EXPECT_NE(kept, before);
        EXPECT_EQ(kept.toStdString(), archived(walked).toStdString());
        EXPECT_EQ(LibraryFingerprint::compute(*later), LibraryFingerprint::compute(*walked));
        EXPECT_EQ(archived(first), before);
    }
}

} // namespace object_manager_archive_test
