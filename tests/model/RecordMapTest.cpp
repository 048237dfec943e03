// The manager's map of records by identifier: whole identifiers kept by place, the rest in a hash, the last
// record entered under an identifier found, and the map filled from the linking's table.
#include "RecordMap.h"
#include "RecordIdentifierTable.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

RecordPtr record(double id)
{
    return std::make_shared<FakeRecord>(id);
}

// Every record the walk visits, which must be each record once.
std::multiset<const Record *> walked(const RecordMap &map)
{
    std::multiset<const Record *> seen;
    map.forEach([&](const RecordPtr &r) { seen.insert(r.get()); });
    return seen;
}

} // namespace

TEST(RecordMap, FindsTheLastRecordEnteredUnderEachIdentifier)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RecordMap map;
    const RecordPtr zero = record(0), three = record(3), threeAgain = record(3), half = record(2.5),
                    negative = record(-4), far = record(1e12), seven = record(7);
    for (const RecordPtr &r : {zero, three, half, negative, far, seven, threeAgain})
        map.insert(r->objectId(), r);
    map.remove(7);
    map.remove(8); // nothing there
    map.remove(1e13);

    const struct
    {
        double id;
        RecordPtr expected;
    } cases[] = {
        {0.0, zero},    {-0.0, zero},   {3.0, threeAgain}, {2.5, half},    {-4.0, negative}, {1e12, far},
        {7.0, nullptr}, {1.0, nullptr}, {1e13, nullptr},   {nan, nullptr}, {-1.0, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(map.value(c.id), c.expected) << c.id;
    EXPECT_EQ(walked(map),
              (std::multiset<const Record *> {zero.get(), threeAgain.get(), half.get(), negative.get(), far.get()}));
    EXPECT_EQ(map.largestIdentifier(), 1e12);
    map.remove(1e12);
    EXPECT_EQ(map.largestIdentifier(), 3.0);
    map.remove(0);
    map.remove(3);
    map.remove(2.5);
    EXPECT_EQ(map.largestIdentifier(), -1.0) << "only a negative identifier left";
    EXPECT_EQ(map.value(-4), negative);
}

// A whole identifier far beyond the records held is kept in the hash; as a counter's records arrive the
// places reach it, and it is still found, once.
TEST(RecordMap, PlacesReachFurtherAsRecordsArrive)
{
    RecordMap map;
    const RecordPtr ahead = record(40000);
    map.insert(40000, ahead);
    std::vector<RecordPtr> counted;
    for (int id = 0; id < 40000; ++id) {
        counted.push_back(record(id));
        map.insert(id, counted.back());
    }
    EXPECT_EQ(map.value(40000), ahead);
    EXPECT_EQ(map.value(39999), counted.back());
    EXPECT_EQ(map.value(40001), nullptr);
    EXPECT_EQ(walked(map).size(), 40001u);
    EXPECT_EQ(map.largestIdentifier(), 40000.0);
    map.remove(40000);
    EXPECT_EQ(map.value(40000), nullptr);
    EXPECT_EQ(map.largestIdentifier(), 39999.0);
}

// The map made from a table large enough to be filled in shares holds what the table finds, at every place
// and elsewhere (within the last page's reach or not), and keeps its records alive on its own.
TEST(RecordMap, FilledFromTheLinkingsTableOwnsWhatTheTableFinds)
{
    const size_t places = 100000;
    std::vector<RecordPtr> records;
    for (size_t id = 0; id < places; ++id)
        if (id % 7 != 3 && (id < 20000 || id > 50000)) // gaps, and pages with no record at all
            records.push_back(record(double(id)));
    for (double id : {110000.0, 2.5, 1e15, -2.0})
        records.push_back(record(id));
    const RecordPtr later = record(11); // entered last under an identifier already held
    records.push_back(later);
    std::vector<double> ids;
    RecordMap map;
    {
        RecordIdentifierTable table(places);
        for (const RecordPtr &r : records) {
            ids.push_back(r->objectId());
            table.enterElsewhere(r->objectId(), &r);
        }
        map = RecordMap::filledFrom(table);
        for (double id : ids)
            ASSERT_EQ(map.value(id), table.objectForId(id)) << id;
        for (double id : {3.0, 17.0, 30000.0, 100000.0, 0.5})
            EXPECT_EQ(map.value(id), nullptr) << id;
    }
    EXPECT_EQ(map.value(11), later);
    EXPECT_EQ(map.largestIdentifier(), 1e15);
    const size_t held = walked(map).size();
    EXPECT_EQ(held, records.size() - 1);
    std::weak_ptr<Record> kept = records[1];
    records.clear();
    EXPECT_FALSE(kept.expired());
    EXPECT_EQ(map.value(1)->objectId(), 1.0);
    map = RecordMap();
    EXPECT_TRUE(kept.expired());
}
