// Finding and registering web mirror records, and the lookup table's archive.
#include "SharingTestSupport.h"

#include "Box.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "Tag.h"
#include "UserKeyStore.h"
#include "VRKBox.h"
#include "VRKIcon.h"
#include "VRKMedia.h"
#include "VRKMetaPerson.h"
#include "VRKTag.h"

#include <QDateTime>

using namespace sharingtest;

namespace {

// The library as the sharing archive sees it when it is read: one photo.
struct OneRecordLookup : RecordLookup
{
    explicit OneRecordLookup(RecordPtr record)
        : record(std::move(record))
    { }
    // Any other identifier finds nothing, so the photo comes back from an archive only if its own
    // identifier was kept there.
    RecordPtr objectForId(double objectId) const override { return record->objectId() == objectId ? record : nullptr; }
    RecordPtr record;
};

} // namespace

class LookupTableTest : public LibraryWebClientTest
{
};

// Asking for a library record's mirror creates it once and returns the same object afterwards. The
// table files it under a key made from the library identifiers, and later under one made from the
// service's identifier.
TEST_F(LookupTableTest, FindOrCreateAndTheFirstIdentifierWins)
{
    auto photo = Photo::create();
    photo->setPhotoId(41);
    auto box = Box::create();
    box->setBoxId(42);
    auto tag = Tag::create();
    tag->setTagId(43);

    auto media = table->vrkObjectForPhoto(photo);
    EXPECT_EQ(table->vrkObjectForPhoto(photo), media);
    EXPECT_EQ(table->objectForKey(QStringLiteral("KX_41")), media);
    // A box alone, a box with a tag and a box with a null tag have separate keys, the last one
    // spelled with "(null)", so a missing tag does not fall back to the key of the box.
    const std::shared_ptr<VRKObject> made[] = {table->vrkObjectForBox(box), table->vrkObjectForBoxAndTag(box, tag),
                                               table->vrkObjectForBoxAndTag(box, nullptr)};
    EXPECT_EQ(table->objectForKey(QStringLiteral("KX_42")), made[0]);
    EXPECT_EQ(table->objectForKey(QStringLiteral("KX_42_43")), made[1]);
    EXPECT_EQ(table->objectForKey(QStringLiteral("KX_42_(null)")), made[2]);
    EXPECT_NE(made[1], made[2]);
    EXPECT_FALSE(media->hasVrkId());

    // A reply's record registers before the library's own record takes the same identifier.
    auto fromReply = std::make_shared<VRKMedia>();
    // Setting the identifier is enough to register a record. The copy below gives media the same
    // M1, yet the key stays with fromReply, which had it first.
    fromReply->setVrkId(QStringLiteral("M1"));
    media->copyDataFrom(*fromReply);
    EXPECT_EQ(media->vrkId(), QLatin1String("M1"));
    EXPECT_EQ(table->vrkMediaForVRKId(QStringLiteral("M1")), fromReply);

    // A holder without an identifier takes the newcomer's and keeps the key.
    auto holder = std::make_shared<VRKTag>();
    // This holder has no identifier, so the key still reads as empty and the first record to take
    // T1 gets it; the second does not displace that one.
    table->setVrkKeyForVRKObject(QStringLiteral("VRK_tag_T1"), holder);
    EXPECT_FALSE(table->objectForKey(QStringLiteral("VRK_tag_T1")));
    auto first = std::make_shared<VRKTag>();
    first->setVrkId(QStringLiteral("T1"));
    auto second = std::make_shared<VRKTag>();
    second->setVrkId(QStringLiteral("T1"));
    EXPECT_EQ(table->objectForKey(QStringLiteral("VRK_tag_T1")), first);

    auto emptyHolder = std::make_shared<VRKBox>();
    const QString key = VRKLookupTable::keyForVRKTypeWithId(QStringLiteral("box"), QStringLiteral("B5"));
    emptyHolder->setVrkId(QStringLiteral("B5"));
    // Clearing the identifier does not take the record out of the table. When newcomer takes B5,
    // the key is still held by emptyHolder, which gets B5 back and stays the registered record.
    emptyHolder->setVrkId(QString());
    auto newcomer = std::make_shared<VRKBox>();
    newcomer->setVrkId(QStringLiteral("B5"));
    EXPECT_EQ(table->objectForKey(key), emptyHolder);
    EXPECT_EQ(emptyHolder->vrkId(), QLatin1String("B5"));
}

// When both records have photos, the photos decide: the same photo is equal despite a missing
// identifier, and different photos are unequal even with M1 on both. Without photos the
// identifiers decide, and two empty ones do not count as equal.
TEST_F(LookupTableTest, MediaEqualityFollowsPhotosThenIdentifiers)
{
    auto photoA = Photo::create();
    photoA->setPhotoId(1);
    auto photoB = Photo::create();
    photoB->setPhotoId(2);
    auto make = [](const PhotoPtr &photo, const QString &id) {
        auto media = photo ? VRKMedia::initWithPhoto(photo) : std::make_shared<VRKMedia>();
        media->setVrkId(id);
        return media;
    };
    struct Case
    {
        std::shared_ptr<VRKMedia> a, b;
        bool equal;
    };
    const Case cases[] = {
        {make(photoA, "M1"), make(photoA, QString()), true},
        {make(photoA, "M1"), make(photoB, "M1"), false},
        {make(nullptr, "M3"), make(nullptr, "M3"), true},
        {make(nullptr, QString()), make(nullptr, QString()), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
}

TEST_F(LookupTableTest, ArchiveKeepsIdentityDatesAndLibraryRecordsButNoUserKey)
{
    ObjectManager::sharedManager().setArchiveVersion(ARCHIVE_VERSION_2);
    auto photo = Photo::create();
    photo->setPhotoId(7);
    OneRecordLookup lookup(photo);
    RecordLookup *previous = RecordLookup::shared();
    // The photo itself is not rebuilt from the archive but looked up through this shared object,
    // so it has to be in place before the table is read.
    RecordLookup::setShared(&lookup);

    auto media = table->vrkObjectForPhoto(photo);
    media->setVrkId(QStringLiteral("M1"));
    media->addEmailToShare(QStringLiteral("a@example.org"));
    const QDateTime synced = QDateTime::fromSecsSinceEpoch(1262347200, Qt::UTC);
    media->setSyncDate(synced);
    auto tag = std::make_shared<VRKTag>();
    tag->setVrkId(QStringLiteral("T1"));
    auto person = std::make_shared<VRKMetaPerson>();
    person->setEmails({QStringLiteral("p@example.org")});
    tag->setPerson(person);

    // Archiving hands the user's key to this store instead of writing it into the data, and
    // reading fetches it from here, so the store stays installed until the table has been read.
    UserKeyStore memory;
    UserKeyStore::install(&memory);
    const QByteArray data = platform::KeyedArchiver::archivedDataWithRootObject(table);
    ASSERT_FALSE(data.isEmpty());
    EXPECT_FALSE(data.contains("UKEY1"));
    EXPECT_EQ(memory.keyForUser(QStringLiteral("U1")), QLatin1String("UKEY1"));

    // With the live table and user gone, the records and the owner found below have to come from
    // the archive.
    WebMirrorContext::setLookupTable(nullptr);
    WebMirrorContext::setCurrentUser(nullptr);
    QString error;
    const auto read = platform::KeyedUnarchiver::unarchiveObjectOfClass<VRKLookupTable>(data, &error);
    // Both shared pointers refer to locals of this test. They are put back before the next
    // assertion, which leaves the function at once when it fails.
    UserKeyStore::install(nullptr);
    RecordLookup::setShared(previous);
    ASSERT_TRUE(read) << qPrintable(error);

    const auto readMedia = std::dynamic_pointer_cast<VRKMedia>(
        read->objectForKey(QStringLiteral("KX_") + VRKLookupTable::identifierText(photo->objectId())));
    ASSERT_TRUE(readMedia);
    // Both keys lead to one object after reading, not to two copies of the same record.
    EXPECT_EQ(read->objectForKey(QStringLiteral("VRK_media_M1")), readMedia);
    EXPECT_EQ(readMedia->photo(), photo);
    EXPECT_EQ(readMedia->syncDate(), synced);
    EXPECT_EQ(readMedia->emailsToShareWith().allObjects(), QStringList {"a@example.org"});
    ASSERT_TRUE(readMedia->owner());
    EXPECT_EQ(readMedia->owner()->userKey(), QLatin1String("UKEY1"));
    // Tag identifiers were not set on this record, and they come back as absent, not as an empty
    // list.
    EXPECT_FALSE(readMedia->tagIds().has_value());
    const auto readTag = std::dynamic_pointer_cast<VRKTag>(read->objectForKey(QStringLiteral("VRK_tag_T1")));
    ASSERT_TRUE(readTag && readTag->person());
    EXPECT_EQ(readTag->person()->emails(), QStringList {"p@example.org"});
    // This compares pointers: the two records share one owner object after reading, as each does
    // not get a user of its own.
    EXPECT_EQ(readTag->owner(), readMedia->owner());
}
