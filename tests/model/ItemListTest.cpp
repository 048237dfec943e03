#include <ItemList.h>
#include <Tag.h>

#include <gtest/gtest.h>

namespace {

QString letters(const ItemList &items)
{
    QString result;
    for (const RecordPtr &item : items)
        result += std::static_pointer_cast<Tag>(item)->name();
    return result;
}

// A list read through places in shared records ("abcde") reads, compares and changes as a list of its own
// holding the same records; changing it leaves the shared records as they were, and records added to them
// later leave it as it was.
TEST(ItemListTest, ReadThroughPositionsLikeAListOfItsOwn)
{
    QList<RecordPtr> all;
    auto places = std::make_shared<RecordSlots>(6);
    for (QChar letter : QStringLiteral("abcde")) {
        TagPtr tag = Tag::createWithBoxes({});
        tag->setName(letter);
        all.append(tag);
        places->append(tag);
    }
    const ItemList found = ItemList::atPositions(places, {4, 0, 2});
    const ItemList own {all[4], all[0], all[2]};
    EXPECT_EQ(letters(found), QStringLiteral("eac"));
    EXPECT_EQ(found.size(), 3);
    EXPECT_EQ(found.at(1), all[0]);
    EXPECT_EQ(found.last(), all[2]);
    EXPECT_EQ(found.indexOf(all[2]), 2);
    EXPECT_EQ(found.indexOf(all[4], 1), -1);
    EXPECT_FALSE(found.contains(all[1]));
    EXPECT_TRUE(found == own);
    EXPECT_TRUE(found == QList<RecordPtr>({all[4], all[0], all[2]}));
    EXPECT_FALSE(found == ItemList::atPositions(places, {4, 0, 3}));
    EXPECT_EQ(found.toList(), own.toList());

    ItemList changed = found;
    changed.append(all[1]);
    changed.removeAt(0);
    EXPECT_EQ(letters(changed), QStringLiteral("acb"));
    EXPECT_EQ(letters(found), QStringLiteral("eac"));
    EXPECT_EQ(letters(all), QStringLiteral("abcde"));
    EXPECT_NE(changed.identity(), found.identity());

    TagPtr added = Tag::createWithBoxes({});
    added->setName(QStringLiteral("f"));
    EXPECT_EQ(places->append(added), 5u);
    EXPECT_EQ(letters(found), QStringLiteral("eac"));
    EXPECT_EQ(letters(ItemList::atPositions(places, {5, 1})), QStringLiteral("fb"));
}

} // namespace
