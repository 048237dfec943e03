/*
 * Checks two counted sets that sort lazily, one of strings by name and one of variant values by
 * how often each occurs, and their way through a keyed archive. A set hands out its sorted array
 * by shared pointer and sorts again only after its members change. The archive holds the members
 * with their counts, and the order is worked out again after decoding.
 */
#include "KXCoderAdditions.h"
#include "KXMutableSortedSet.h"
#include "KXSortedCountedSet.h"
#include "PropertyList.h"

#include <gtest/gtest.h>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

TEST(KXSortedSets, SortOnRequestAfterEachChange)
{
    KXMutableSortedSet names;
    names.addObjectsFromArray({"melon", "Kiwi", "lime"});
    const auto first = names.sortedArray();
    EXPECT_EQ(*first, (QStringList {"Kiwi", "lime", "melon"}));
    EXPECT_EQ(names.sortedArray(), first); // no change, same array
    names.addObject("Melon");
    const QStringList withCase = *names.sortedArray();
    ASSERT_EQ(withCase.size(), 4);
    // Case does not count in the order: if it did, "Melon" would come before "lime". The two
    // spellings stay separate members, and the check joins them in lower case so that either may
    // come first.
    EXPECT_EQ(withCase.mid(0, 2), (QStringList {"Kiwi", "lime"}));
    EXPECT_EQ(withCase.mid(2).join(',').toLower(), QStringLiteral("melon,melon"));
    names.removeObject("lime");
    EXPECT_FALSE(names.sortedArray()->contains("lime"));

    const struct
    {
        const char *name;
        bool reverse;
        QVariantList expected;
    } cases[] = {{"ascending counts", false, {"y", "x"}}, {"descending counts", true, {"x", "y"}}};
    for (const auto &c : cases) {
        KXSortedCountedSet samples;
        samples.setReverseSort(c.reverse);
        samples.addObjectsFromArray({"x", "x", "y", "x"});
        // x was added three times and y once, so ascending counts give y, x.
        EXPECT_EQ(*samples.sortedArray(), c.expected) << c.name;
        // Turning the order round alone does not sort again; the next change does.
        samples.setReverseSort(!c.reverse);
        EXPECT_EQ(*samples.sortedArray(), c.expected) << c.name;
        samples.addObject("z");
        QVariantList after = *samples.sortedArray();
        // y and z both have count 1, so only the place of x is certain.
        EXPECT_EQ((c.reverse ? after.last() : after.first()).toString(), QStringLiteral("x")) << c.name; // now reversed
    }

    KXSortedCountedSet numbers;
    numbers.addObjectsFromArray({qint64(3), 3.0, 4});
    EXPECT_EQ(numbers.countForObject(3), 2); // numbers of equal value are one member
}

TEST(KXSortedSets, ArchiveAsCountedSetsAndSortAfterDecoding)
{
    auto names = std::make_shared<KXMutableSortedSet>();
    names->addObjectsFromArray({"b", "A", "b"});
    auto samples = std::make_shared<KXSortedCountedSet>();
    samples->addObjectsFromArray({1, 2, 2});
    KeyedArchiver archiver;
    archiver.encodeObject(names, "names");
    archiver.encodeObject(samples, "samples");
    // Members and counts stand in two parallel lists: q once, P three times and the number 7 once.
    archiver.encodeObject(QVariant::fromValue(platform::ArchivedCountedSet {{"q", "P", 7}, {1, 3, 1}}), "plain");
    const QByteArray data = archiver.finishEncoding();

    const QVariantMap archive = platform::PropertyList::fromData(data).toMap();
    const QVariantList objects = archive["$objects"].toList();
    // Entries are found by index: $top gives the place in $objects, and the entry's $class gives
    // the place of its class there.
    const QVariantMap entry = objects[archive["$top"].toMap()["names"].value<platform::Uid>().value].toMap();
    const QVariantMap cls = objects[entry["$class"].value<platform::Uid>().value].toMap();
    EXPECT_EQ(cls["$classes"].toList().value(1), QVariant("NSCountedSet"));
    EXPECT_EQ(entry["NS.count"].toInt(), 2); // the distinct members, each with its count
    // b counts 2 and A counts 1; the sum holds whichever is stored first.
    EXPECT_EQ(entry["NS.count0"].toInt() + entry["NS.count1"].toInt(), 3);

    KeyedUnarchiver unarchiver(data);
    const auto namesBack = decodeKXMutableSortedSetForKey(unarchiver, "names");
    EXPECT_EQ(namesBack->countForObject("b"), 2);
    EXPECT_EQ(*namesBack->sortedArray(), (QStringList {"A", "b"}));
    const auto samplesBack = unarchiver.decodeObjectOfClass<KXSortedCountedSet>("samples");
    ASSERT_TRUE(samplesBack);
    EXPECT_EQ(*samplesBack->sortedArray(), (QVariantList {qint64(1), qint64(2)}));
    // A plain counted set is read as a sorted set too (its strings); anything else reads as a new empty set.
    const auto plain = decodeKXMutableSortedSetForKey(unarchiver, "plain");
    EXPECT_EQ(*plain->sortedArray(), (QStringList {"P", "q"}));
    EXPECT_EQ(plain->countForObject("P"), 3);
    EXPECT_EQ(decodeKXMutableSortedSetForKey(unarchiver, "samples")->count(), 0);
    EXPECT_EQ(decodeKXMutableSortedSetForKey(unarchiver, "missing")->count(), 0);
    // Neither the key of another class nor the missing key leaves an error behind.
    EXPECT_FALSE(unarchiver.hasError());
}
