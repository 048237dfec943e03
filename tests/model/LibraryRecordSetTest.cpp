// The library's long lists keep their members' fields from one snapshot to the next and take again only what
// changed: whatever the list and its members do in between, a snapshot holds exactly the members' fields at the
// moment it was taken, in the list's order, and never changes afterwards.
#include "LibraryRecordSet.h"

#include "Record.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class Item : public Record
{
public:
    struct Fields
    {
        double id = 0;
        int value = 0;
        double objectId() const { return id; }
    };

    explicit Item(double id) { m_fields.write().id = id; }
    double objectId() const override { return m_fields.read().id; }
    int objectType() const override { return 0; }
    QString className() const override { return QStringLiteral("Item"); }
    void encodeWithCoder(platform::KeyedArchiver &) const override { }
    void initWithCoder(platform::KeyedUnarchiver &) override { }

    int value() const { return m_fields.read().value; }
    void setValue(int value) { m_fields.write().value = value; }
    const SharedFields<Fields> &archivedFields() const { return m_fields; }

private:
    SharedFields<Fields> m_fields;
};
using ItemPtr = std::shared_ptr<Item>;
using Items = LibraryRecordSet<Item, true>;
using Entries = std::vector<std::pair<double, int>>;

Entries entriesOf(const Items &items)
{
    Entries entries;
    for (const ItemPtr &item : items)
        entries.emplace_back(item->objectId(), item->value());
    return entries;
}

Entries entriesOf(const Items::Snapshot &snapshot)
{
    Entries entries;
    for (const auto &fields : snapshot)
        entries.emplace_back(fields->id, fields->value);
    EXPECT_EQ(qsizetype(entries.size()), snapshot.count());
    const auto list = snapshot.toList();
    EXPECT_EQ(list.size(), snapshot.count());
    for (qsizetype i = 0; i < list.size() && size_t(i) < entries.size(); ++i)
        EXPECT_EQ(list[i]->id, entries[size_t(i)].first);
    return entries;
}

// A list of several chunks and a session of random changes between snapshots: members written, removed (sometimes
// more than half, which renumbers the list), added and put back, the list emptied or replaced; the previous
// snapshot held meanwhile or let go.
TEST(LibraryRecordSet, EverySnapshotHoldsTheMembersAsTheyWereWhenItWasTaken)
{
    std::mt19937 random(41);
    const auto below = [&](size_t n) { return size_t(random() % n); };
    Items items;
    double nextId = 1;
    std::vector<ItemPtr> outside;
    const auto add = [&](size_t count) {
        for (size_t i = 0; i < count; ++i)
            items.addObject(std::make_shared<Item>(nextId++));
    };
    const auto member = [&] {
        for (;;)
            if (const ItemPtr *item = items.memberInSlot(below(items.slotCount())))
                return *item;
    };
    add(3 * Items::kChunkPlaces + 100);

    std::vector<std::pair<Items::Snapshot, Entries>> held;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const Entries expected = entriesOf(items);
        const Items::Snapshot snapshot = items.snapshot();
        ASSERT_EQ(entriesOf(snapshot), expected);
        if (round % 3 != 2)
            held.emplace_back(snapshot, expected);
        if (held.size() > 2)
            held.erase(held.begin());

        switch (round % 10) {
        case 4: // more than half leave: the list renumbers its slots
            while (items.count() > 1000) {
                outside.push_back(member());
                items.removeObject(outside.back());
            }
            break;
        case 7:
            if (round == 7)
                items.removeAllObjects();
            else
                items = Items(items);
            add(Items::kChunkPlaces + 1);
            break;
        default:
            for (int i = 0; i < 200; ++i)
                member()->setValue(int(random()));
            for (int i = 0; i < 100 && items.count() > 1; ++i) {
                outside.push_back(member());
                items.removeObject(outside.back());
            }
            for (int i = 0; i < 60 && !outside.empty(); ++i) {
                const size_t back = below(outside.size());
                outside[back]->setValue(-round);
                items.addObject(outside[back]);
                outside.erase(outside.begin() + std::ptrdiff_t(back));
            }
            add(below(Items::kChunkPlaces));
        }
        for (const auto &[taken, entries] : held)
            ASSERT_EQ(entriesOf(taken), entries) << "a snapshot changed after it was taken";
    }
}

// A snapshot keeps its members alive after they left the list and everyone else let go of them, and a member's
// write that follows its leaving is not in the next snapshot.
TEST(LibraryRecordSet, ASnapshotKeepsItsMembersAlive)
{
    Items items;
    auto kept = std::make_shared<Item>(1.0);
    const std::weak_ptr<Item> watch = kept;
    items.addObject(kept);
    items.addObject(std::make_shared<Item>(2.0));
    const Items::Snapshot snapshot = items.snapshot();
    items.removeObject(kept);
    kept->setValue(5);
    kept.reset();

    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(entriesOf(snapshot), (Entries {{1.0, 0}, {2.0, 0}}));
    EXPECT_EQ(entriesOf(items.snapshot()), (Entries {{2.0, 0}}));
}

} // namespace
