#include <GridItemsChange.h>
#include <Tag.h>

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

namespace {

// Records of a collection "abcdefg" in that order, named by their letters.
class GridItemsChangeTest : public ::testing::Test
{
protected:
    QHash<QChar, RecordPtr> records;
    QHash<const Record *, std::ptrdiff_t> order;

    void SetUp() override
    {
        const QString letters = QStringLiteral("abcdefg");
        for (qsizetype i = 0; i < letters.size(); ++i) {
            TagPtr tag = Tag::createWithBoxes({});
            tag->setName(letters.at(i));
            records.insert(letters.at(i), tag);
            order.insert(tag.get(), i * 10);
        }
    }
    GridItemsChange::Items items(const QString &letters) const
    {
        GridItemsChange::Items result;
        for (QChar letter : letters)
            result.append(records.value(letter));
        return result;
    }
    static QString letters(const GridItemsChange::Items &items)
    {
        QString result;
        for (const RecordPtr &item : items)
            result += std::static_pointer_cast<Tag>(item)->name();
        return result;
    }
    std::optional<GridItemsChange> change(const QString &list, const QString &changed, const QString &members) const
    {
        return GridItemsChange::forMembership(
            items(list), items(changed), [&](const RecordPtr &item) { return order.value(item.get(), -1); },
            [&](const RecordPtr &item) { return members.contains(std::static_pointer_cast<Tag>(item)->name()); });
    }
};

TEST_F(GridItemsChangeTest, FacesLeavingAndComingBackKeepTheCollectionsOrder)
{
    const struct
    {
        QString list, changed, members, after;
        qsizetype first;
    } cases[] = {
        {"abcdefg", "bd", "acefg", "acefg", 1}, // two named
        {"acefg", "db", "abcdefg", "abcdefg", 1}, // the naming undone, told in another order
        {"acefg", "gb", "abcef", "abcef", 1}, // one leaves, one comes back
        {"", "ca", "ac", "ac", 0}, // into an empty list
        {"abc", "c", "ab", "ab", 2}, // the last one
        {"abc", "g", "abcg", "abcg", 3}, // at the end
        {"abc", "bd", "abc", "abc", -1}, // still waiting, still not
        {"abdefg", "bc", "acdefg", "acdefg", 1}, // one leaves and one comes, near the front
        {"abcdefg", "bf", "acdeg", "acdeg", 1}, // two leave, reaching towards the end
        {"bcdef", "ga", "abcdefg", "abcdefg", 0}, // back at both ends
    };
    for (const auto &entry : cases) {
        const auto found = change(entry.list, entry.changed, entry.members);
        ASSERT_TRUE(found) << entry.list.toStdString();
        // Changed in place, a list shared with another keeps the other as it was.
        const GridItemsChange::Items before = items(entry.list);
        GridItemsChange::Items list = before;
        found->applyTo(list);
        EXPECT_EQ(letters(list), entry.after) << entry.list.toStdString();
        EXPECT_EQ(letters(before), entry.list);
        EXPECT_EQ(found->firstIndex(), entry.first) << entry.list.toStdString();
    }
}

TEST_F(GridItemsChangeTest, ARecordGoneFromTheCollection)
{
    // Gone and changed: found by a scan and taken out.
    order.remove(records.value('c').get());
    auto found = change("abcd", "c", "abd");
    ASSERT_TRUE(found);
    EXPECT_EQ(letters(found->appliedTo(items("abcd"))), QStringLiteral("abd"));
    // Gone but not among the changed: the list cannot be searched and must be listed anew.
    EXPECT_FALSE(change("abcd", "b", "acd"));
}

} // namespace
