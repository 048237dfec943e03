/*
 * Checks how records are archived by identifier and found again through a shared lookup. The first
 * test writes an array and a counted set, reads the raw archive, then decodes it with all records
 * present and with some gone. The second feeds hand-made identifier and count lists straight to
 * the functions that fill collections. FakeLookup has to exist before anything is decoded, since
 * records are resolved against what it holds at that moment.
 */
#include "KXCoderAdditions.h"
#include "PropertyList.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// What a record with references writes: an array of records and a counted set of records.
QByteArray writeReferences(const QList<RecordPtr> &array, const RecordCountedSet &counted)
{
    KeyedArchiver archiver;
    encodeArrayAsObjectIds(archiver, array, QStringLiteral("boxes"));
    encodeCountedSetAsObjectIds(archiver, counted, QStringLiteral("tags"));
    return archiver.finishEncoding();
}

} // namespace

TEST(KXCoderAdditions, IdentifierArraysAndCountedSetsRoundTrip)
{
    FakeLookup lookup;
    const RecordPtr a = lookup.add(12);
    // A double holds this value exactly, as its steps near 1e15 are 0.125; a float or an integer
    // on the way would lose the half.
    const RecordPtr b = lookup.add(1e15 + 0.5);
    const RecordPtr c = lookup.add(7);
    RecordCountedSet tags;
    tags.addObject(a, 2);
    tags.addObject(b);
    const QByteArray data = writeReferences({c, a, c}, tags);

    // The written form: identifiers as numbers under key + "XYZIds", counts under key + "XYZCounts".
    const QVariantMap archive = platform::PropertyList::fromData(data).toMap();
    const QVariantMap top = archive["$top"].toMap();
    EXPECT_TRUE(top.contains("boxesXYZIds"));
    EXPECT_TRUE(top.contains("tagsXYZIds"));
    EXPECT_TRUE(top.contains("tagsXYZCounts"));
    EXPECT_FALSE(top.contains("boxes"));

    KeyedUnarchiver unarchiver(data);
    // Order and duplicates survive in an array: c is written twice and read twice.
    EXPECT_EQ(decodeArrayAsObjectIdsForKey(unarchiver, "boxes"), (QList<RecordPtr> {c, a, c}));
    EXPECT_EQ(decodeArrayForKey(unarchiver, "tagsXYZIds"), (QVariantList {12.0, 1e15 + 0.5}));
    EXPECT_EQ(decodeArrayForKey(unarchiver, "tagsXYZCounts"), (QVariantList {qint64(2), qint64(1)}));
    const RecordCountedSet back = decodeCountedSetAsObjectIdsForKey(unarchiver, "tags");
    EXPECT_EQ(back.allObjects(), (QList<RecordPtr> {a, b}));
    EXPECT_EQ(back.countForObject(a), 2);
    EXPECT_EQ(back.countForObject(b), 1);

    // The output lists are appended to, not cleared, so the string put there first is still at the
    // front.
    QVariantList ids {QStringLiteral("kept")}, counts;
    decodeCountedSetAsObjectIdsForKeyObjectIdsObjectCounts(unarchiver, "tags", ids, counts);
    EXPECT_EQ(ids, (QVariantList {QStringLiteral("kept"), 12.0, 1e15 + 0.5}));
    EXPECT_EQ(counts.size(), 2);

    // Records that are gone are dropped; what is left keeps its counts, and nothing reads as nil.
    lookup.remove(1e15 + 0.5);
    lookup.remove(7);
    KeyedUnarchiver again(data);
    EXPECT_EQ(decodeArrayAsObjectIdsForKey(again, "boxes"), (QList<RecordPtr> {a}));
    const RecordCountedSet left = decodeCountedSetAsObjectIdsForKey(again, "tags");
    EXPECT_EQ(left.allObjects(), (QList<RecordPtr> {a}));
    EXPECT_EQ(left.countForObject(a), 2);
    EXPECT_TRUE(decodeArrayAsObjectIdsForKey(again, "missing").isEmpty());

    KeyedArchiver empty;
    encodeArrayAsObjectIds(empty, {}, QStringLiteral("boxes"));
    encodeCountedSetAsObjectIds(empty, {}, QStringLiteral("tags"));
    // An empty collection writes no key at all, which reads back as empty because a missing key
    // does.
    EXPECT_TRUE(KeyedUnarchiver(empty.finishEncoding()).topLevelKeys().isEmpty());
}

// The resolution rules, against identifiers as another writer may have stored them.
TEST(UtilitiesArchive, ResolutionRules)
{
    FakeLookup lookup;
    const RecordPtr a = lookup.add(1);
    const RecordPtr b = lookup.add(2);

    // Integer and real identifiers of equal value name the same record; unknown and non-numeric are skipped.
    const QVariantList ids {qint64(1), 2.0, 99.0, QStringLiteral("1"), QVariant(), 1.0};
    QList<RecordPtr> list;
    Utilities::populateCollection(list, ids);
    // 1 gives a, 2.0 gives b, 99.0 has no record, the string and the null variant are no numbers,
    // and 1.0 gives a again.
    EXPECT_EQ(list, (QList<RecordPtr> {a, b, a}));

    RecordSet set;
    set.addObject(std::make_shared<FakeRecord>(2)); // equal by identifier to b
    Utilities::populateCollection(set, ids);
    // The set starts with a record equal to b, so b adds nothing and a brings the count to 2.
    EXPECT_EQ(set.count(), 2);

    QMap<double, RecordPtr> dictionary;
    Utilities::populateCollection(dictionary, ids);
    EXPECT_EQ(dictionary, (QMap<double, RecordPtr> {{1.0, a}, {2.0, b}}));

    const struct
    {
        const char *name;
        QVariantList ids;
        QVariantList counts;
        int countA;
        int countB;
    } counted[] = {
        {"counts", {1, 2}, {2, 1}, 2, 1},
        {"gone record skipped", {1, 99, 2}, {2, 5, 1}, 2, 1},
        {"lengths differ", {1, 2}, {2}, 0, 0},
        {"no counts", {1, 2}, {}, 0, 0},
        {"zero, negative and non-numeric counts", {1, 2}, {0, QStringLiteral("3")}, 0, 0},
        {"negative count", {1, 2}, {-4, 1}, 0, 1},
        {"real count", {1, 2}, {2.0, 1}, 2, 1},
    };
    // Lists of unequal length are refused as a whole, so a gets 0 even with a count of 2 at its
    // place. With equal lengths a bad count or a missing record costs its own entry alone: counts
    // -4 and 1 leave b with 1.
    for (const auto &c : counted) {
        RecordCountedSet target;
        Utilities::populateCountedSet(target, c.ids, c.counts);
        EXPECT_EQ(target.countForObject(a), c.countA) << c.name;
        EXPECT_EQ(target.countForObject(b), c.countB) << c.name;
    }

    RecordLookup::setShared(nullptr);
    QList<RecordPtr> none;
    Utilities::populateCollection(none, ids);
    EXPECT_TRUE(none.isEmpty());
}
