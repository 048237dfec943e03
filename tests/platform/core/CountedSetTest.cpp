/*
 * Checks the sets used in memory and the helpers that judge and hash variant values. The ordered
 * and counted sets are taken through additions, removals and set operations on one object, so each
 * expectation depends on the steps before it. The variant checks cover which values count as
 * empty, and that hashing agrees with equality, spreads distinct containers and stays quick on
 * very large ones.
 */
#include "CountedSet.h"
#include "EmptyValue.h"
#include "KeyedArchiver.h"
#include "OrderedSet.h"
#include "VariantHash.h"

#include <QSet>

#include <gtest/gtest.h>

#include <chrono>

using platform::CountedSet;
using platform::OrderedSet;

// Members keep the order of their first addition through removals and the compaction that follows them.
TEST(OrderedSet, IteratesInInsertionOrderThroughRemovals)
{
    OrderedSet<int> set;
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(set.addObject(i));
    EXPECT_FALSE(set.addObject(5));
    for (int i = 0; i < 100; i += 2)
        set.removeObject(i);
    // 0 was removed with the other even numbers, so adding it again puts it at the end: 1, 3, ...
    // 99, 0.
    set.addObject(0);
    QList<int> expected;
    for (int i = 1; i < 100; i += 2)
        expected.append(i);
    expected.append(0);
    EXPECT_EQ(set.allObjects(), expected);
    EXPECT_TRUE(set.containsObject(0));
    EXPECT_FALSE(set.containsObject(2));

    OrderedSet<int> other {0, 1, 3};
    // The surviving members keep this set's order, 1, 3, 0, not the other's 0, 1, 3; the equality
    // below ignores order.
    set.intersectSet(other);
    EXPECT_EQ(set.allObjects(), (QList<int> {1, 3, 0}));
    EXPECT_EQ(set, (OrderedSet<int> {0, 1, 3}));
    set.minusSet(OrderedSet<int> {1});
    set.unionSet(OrderedSet<int> {7, 3});
    EXPECT_EQ(set.allObjects(), (QList<int> {3, 0, 7}));
}

TEST(CountedSet, CountsAdditionsAndRemovesOneAtATime)
{
    CountedSet<QString> set {"b", "a", "b"};
    set.addObject("c", 3);
    // Adding an object zero times must not make it a member.
    set.addObject("d", 0);
    EXPECT_EQ(set.allObjects(), (QStringList {"b", "a", "c"}));
    EXPECT_EQ(set.countForObject("b"), 2);
    EXPECT_EQ(set.countForObject("d"), 0);
    // 2 of "b", 1 of "a" and 3 of "c".
    EXPECT_EQ(set.totalCount(), 6);

    EXPECT_TRUE(set.removeObject("b"));
    EXPECT_EQ(set.countForObject("b"), 1);
    set.removeObject("b");
    EXPECT_FALSE(set.containsObject("b"));
    EXPECT_FALSE(set.removeObject("b"));

    set.unionSet(CountedSet<QString> {"a", "e"});
    EXPECT_EQ(set.countForObject("a"), 2);
    // One count is taken per occurrence in the other set: "a" goes from 2 to 1 and "c" from 3 to
    // 2, so both stay members.
    set.minusSet(CountedSet<QString> {"a", "c"});
    EXPECT_EQ(set.countForObject("a"), 1);
    EXPECT_EQ(set.countForObject("c"), 2);
    EXPECT_EQ(set.allObjects(), (QStringList {"a", "c", "e"}));
    EXPECT_EQ(set, (CountedSet<QString> {"e", "c", "a", "c"}));

    set.addObject("a", std::numeric_limits<int>::max());
    EXPECT_EQ(set.countForObject("a"), std::numeric_limits<int>::max()); // saturates instead of wrapping
}

TEST(EmptyValue, NilZeroLengthAndZeroCountAreEmpty)
{
    // Empty means having no contents, not being zero: 0, false and an invalid date are not empty,
    // nor is a list whose single element is nil.
    const struct
    {
        QVariant value;
        bool empty;
    } cases[] = {
        {QVariant(), true},
        {QString(), true},
        {QStringLiteral(""), true},
        {QStringLiteral(" "), false},
        {QByteArray(), true},
        {QVariantList(), true},
        {QVariantList {QVariant()}, false},
        {QVariantMap(), true},
        {QStringList(), true},
        {QVariant::fromValue(platform::ArchivedSet {}), true},
        {QVariant::fromValue(platform::ArchivedCountedSet {{1}, {1}}), false},
        {QVariant::fromValue(platform::CodablePtr()), true},
        {0, false},
        {0.0, false},
        {false, false},
        {QDateTime(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::isEmptyValue(c.value), c.empty) << c.value.metaType().name();
}

// Lists and dictionaries hash by what they hold, as texts and numbers do: distinct ones spread over the
// hash table (a set of many of them must not read in quadratic time), equal ones, 42 beside 42.0 included,
// hash alike, and a member that holds a great deal, or one shared value many times over, hashes quickly.
TEST(VariantSetHash, ContainersHashByTheirContents)
{
    const platform::SetHash<QVariant> hash;
    QSet<size_t> lists, maps, nested;
    for (int i = 0; i < 1000; ++i) {
        lists.insert(hash(QVariantList {QStringLiteral("face"), i}));
        maps.insert(hash(QVariantMap {{QStringLiteral("n"), i}}));
        nested.insert(hash(QVariantList {QVariantList {QVariantMap {{QStringLiteral("x"), QString::number(i)}}}}));
    }
    // A few collisions among the 1000 values are allowed.
    EXPECT_GT(lists.size(), 990);
    EXPECT_GT(maps.size(), 990);
    EXPECT_GT(nested.size(), 990);

    const std::pair<QVariant, QVariant> equal[] = {
        {QVariantList {42, QStringLiteral("a")}, QVariantList {42.0, QStringLiteral("a")}},
        {QVariantMap {{QStringLiteral("k"), qint64(7)}}, QVariantMap {{QStringLiteral("k"), 7.0}}},
        {QVariantList {QVariantList {true}}, QVariantList {QVariantList {1}}},
    };
    for (const auto &[a, b] : equal) {
        // The pairs must be equal as variants first; equal members with different hashes could
        // both end up in one set.
        ASSERT_EQ(a, b);
        EXPECT_EQ(hash(a), hash(b)) << qPrintable(a.toString());
    }

    // About 67 million characters, held once and shared by the 200,000 references below. A hash
    // that read them all would go through some 13 trillion characters per call, while the limit
    // allows about 5 ms.
    const QVariant big(QString(64 << 20, u'x'));
    QVariantList shared;
    for (int i = 0; i < 100000; ++i)
        shared.append(QVariantList {big, big});
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
        hash(QVariant(shared));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}
