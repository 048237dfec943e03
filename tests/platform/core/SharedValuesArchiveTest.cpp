// Values that an archive reaches by many paths: a collection or long data that is one value in memory is
// written once and referred to, so that the archive's size and writing time follow the distinct values.
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// A list whose first two members are the list of the level below: 2^levels paths lead to the bottom.
QVariant sharedLevels(int levels)
{
    QVariant level = QVariantList {QStringLiteral("bottom"), 1.5};
    for (int i = 0; i < levels; ++i)
        level = QVariantList {level, level, i};
    return level;
}

// Equality of two values met by many paths, each pair of lists compared once.
bool sameValue(const QVariant &a, const QVariant &b, QSet<QPair<const void *, const void *>> &compared)
{
    if (a.typeId() != QMetaType::QVariantList || b.typeId() != QMetaType::QVariantList)
        return a == b;
    const QVariantList la = a.toList(), lb = b.toList();
    if (la.size() != lb.size())
        return false;
    const QPair<const void *, const void *> pair {la.constData(), lb.constData()};
    if (compared.contains(pair))
        return true;
    for (qsizetype i = 0; i < la.size(); ++i)
        if (!sameValue(la[i], lb[i], compared))
            return false;
    compared.insert(pair);
    return true;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    QSet<QPair<const void *, const void *>> compared;
    return sameValue(a, b, compared);
}

// Builds a list of its own, with its own number, each time it is written.
struct Numbered : platform::Codable
{
    int number = 0;
    QString className() const override { return QStringLiteral("Numbered"); }
    void encodeWithCoder(KeyedArchiver &c) const override
    {
        QVariantList list;
        for (int i = 0; i < 64; ++i)
            list << number;
        c.encodeObject(list, "list");
    }
    void initWithCoder(KeyedUnarchiver &c) override
    {
        const QVariantList list = c.decodeArray("list");
        number = list.size() == 64 && list.count(list.first()) == 64 ? list.first().toInt() : -1;
    }
};

} // namespace

TEST(SharedValuesArchive, ACollectionReachedByManyPathsIsWrittenOnce)
{
    // Some 17 million paths at 24 levels (gigabytes written out path by path), twice as many at 25.
    const QByteArray written = KeyedArchiver::archivedDataWithRootObject(sharedLevels(24));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_LT(written.size(), 16'000);
    const QByteArray deeper = KeyedArchiver::archivedDataWithRootObject(sharedLevels(25));
    EXPECT_LT(deeper.size() - written.size(), 600) << "each level adds one list";

    // The reader gives back a shared list as one value, made twice at most, and what it gave back is written
    // at the same scale: one list a level for each of the two.
    QString error;
    const QVariant read = KeyedUnarchiver::unarchiveObjectWithData(written, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(sameValue(read, sharedLevels(24)));
    const QByteArray again = KeyedArchiver::archivedDataWithRootObject(read);
    EXPECT_LT(again.size(), 2 * written.size());
    EXPECT_TRUE(sameValue(KeyedUnarchiver::unarchiveObjectWithData(again), sharedLevels(24)));

    // The same through a set, a counted set and a dictionary of the lists.
    const QVariant lists = sharedLevels(24);
    const QVariant kinds = QVariantList {
        QVariant::fromValue(platform::ArchivedSet {{lists, lists}}),
        QVariant::fromValue(platform::ArchivedCountedSet {{lists}, {2}}),
        QVariant::fromValue(platform::ArchivedDictionary {{1.0, 2.0}, {lists, lists}}),
        QVariantMap {{QStringLiteral("a"), lists}, {QStringLiteral("b"), lists}},
    };
    EXPECT_LT(KeyedArchiver::archivedDataWithRootObject(kinds).size(), 20'000);
}

TEST(SharedValuesArchive, EqualValuesBuiltApartAreWrittenApart)
{
    // Two lists of lists with the same values, made one by one, are two entries; the same list twice is one.
    const auto build = [] { return QVariantList {QVariantList {1.0, QStringLiteral("x")}, 2.0}; };
    const QVariantList one = build();
    const QByteArray shared = KeyedArchiver::archivedDataWithRootObject(QVariantList {one, one});
    const QByteArray apart = KeyedArchiver::archivedDataWithRootObject(QVariantList {build(), build()});
    EXPECT_EQ(shared.count("NS.objects"), 3);
    EXPECT_EQ(apart.count("NS.objects"), 5);
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(apart), KeyedUnarchiver::unarchiveObjectWithData(shared));

    // Short flat lists and short data are written at each reference, as they always were.
    const QVariantList flat {1.0, 2.0};
    const QByteArray shortData("0123456789");
    const QByteArray flatTwice
        = KeyedArchiver::archivedDataWithRootObject(QVariantList {flat, flat, shortData, shortData});
    EXPECT_EQ(flatTwice.count("NS.objects"), 3);
    EXPECT_EQ(flatTwice.count("<data>"), 2);
}

TEST(SharedValuesArchive, LongDataReachedByManyPathsIsWrittenOnce)
{
    const QByteArray card(100'000, 'v');
    QVariantList references;
    for (int i = 0; i < 1000; ++i)
        references << card;
    const QByteArray written = KeyedArchiver::archivedDataWithRootObject(QVariant(references));
    EXPECT_LT(written.size(), 300'000); // 133 MB written out at every reference
    const QVariantList read = KeyedUnarchiver::unarchiveObjectWithData(written).toList();
    ASSERT_EQ(read.size(), 1000);
    EXPECT_EQ(read.first().toByteArray(), card);
    EXPECT_EQ(read.last().toByteArray(), card);
}

// Lists that a record builds while it is written live no longer than that: another list made later may take
// the same memory, and must not be taken for the one written before.
TEST(SharedValuesArchive, ListsBuiltWhileWritingNeverStandForOneAnother)
{
    QVariantList records;
    for (int i = 0; i < 3000; ++i) {
        auto record = std::make_shared<Numbered>();
        record->number = i;
        records << platform::objectVariant(record);
    }
    const QByteArray written = KeyedArchiver::archivedDataWithRootObject(QVariant(records));
    ASSERT_FALSE(written.isEmpty());
    KeyedUnarchiver reader(written);
    reader.setClass(QStringLiteral("Numbered"), [] { return std::make_shared<Numbered>(); });
    const QVariantList read = reader.decodeArray(QStringLiteral("root"));
    ASSERT_EQ(read.size(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(platform::objectFromVariant<Numbered>(read[i])->number, i);
}

// A long list of records is written in pieces on several threads; records that share a collection are
// written on one thread instead, into the same archive.
TEST(SharedValuesArchive, RecordsSharingACollectionAreWrittenAsOneThreadWritesThem)
{
    TestNode::registerClass();
    const QVariant lists = sharedLevels(20);
    QList<std::shared_ptr<TestNode>> nodes;
    for (int i = 0; i < 5000; ++i) {
        auto n = std::make_shared<TestNode>();
        n->name = QString::number(i);
        n->value = i % 2 ? lists : QVariant(i);
        nodes << n;
    }
    QByteArray archives[2];
    for (bool inPieces : {true, false}) {
        KeyedArchiver archiver;
        archiver.setEncodesInPieces(inPieces);
        archiver.encodeObjectList(nodes, QStringLiteral("root"));
        archives[inPieces] = archiver.finishEncoding();
    }
    ASSERT_FALSE(archives[0].isEmpty());
    EXPECT_EQ(archives[0], archives[1]);
    const auto read = KeyedUnarchiver(archives[1]).decodeArrayOfObjects<TestNode>(QStringLiteral("root"));
    ASSERT_EQ(read.size(), 5000);
    EXPECT_TRUE(sameValue(read[4999]->value, lists));
    EXPECT_EQ(read[4998]->value, QVariant(4998));
}

// Records made on several threads that name one list of the archive hold one list, made once, as records made on
// one thread do: written again, the list is one entry, not one for each record.
TEST(SharedValuesArchive, RecordsMadeOnSeveralThreadsShareTheListTheArchiveShares)
{
    TestNode::registerClass();
    QVariantList numbers;
    for (int i = 0; i < 64; ++i)
        numbers << i + 0.5;
    const QVariant list = numbers;
    QList<std::shared_ptr<TestNode>> nodes;
    for (int i = 0; i < 5000; ++i) {
        auto n = std::make_shared<TestNode>();
        n->value = list;
        nodes << n;
    }
    KeyedArchiver archiver;
    archiver.encodeObjectList(nodes, QStringLiteral("root"));
    const QByteArray written = archiver.finishEncoding();
    ASSERT_FALSE(written.isEmpty());
    KeyedUnarchiver reader(written);
    reader.setClassesDecodedInParallel({QStringLiteral("TestNode")});
    const auto read = reader.decodeArrayOfObjects<TestNode>(QStringLiteral("root"));
    ASSERT_EQ(read.size(), 5000);
    QSet<const void *> lists;
    for (const auto &node : read)
        lists.insert(node->value.toList().constData());
    EXPECT_EQ(lists.size(), 1);
    EXPECT_EQ(read.last()->value, list);
    QVariantList again;
    for (const auto &node : read)
        again << platform::objectVariant(node);
    // Once for each record, the list took 20 MB more.
    EXPECT_LT(KeyedArchiver::archivedDataWithRootObject(QVariant(again)).size(), written.size() * 11 / 10);
}
