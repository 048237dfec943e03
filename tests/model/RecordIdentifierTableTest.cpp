// The table that links a library's records once it is read finds every record as the manager's map would:
// whole identifiers by place, every other identifier in its hash, the last record entered under an
// identifier winning.
#include "RecordIdentifierTable.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(RecordIdentifierTable, FindsEveryRecordAsTheManagersMapWould)
{
    std::vector<RecordPtr> records;
    for (double id : {0.0, 3.0, 7.0, 9.0, 2.5, 1e12, -4.0, 3.0})
        records.push_back(std::make_shared<FakeRecord>(id));
    RecordIdentifierTable table(8);
    EXPECT_TRUE(table.enterInPlace(0.0, &records[0]));
    EXPECT_TRUE(table.enterInPlace(3.0, &records[1]));
    EXPECT_TRUE(table.enterInPlace(7.0, &records[2]));
    for (size_t i : {3, 4, 5, 6}) {
        EXPECT_FALSE(table.enterInPlace(records[i]->objectId(), &records[i])) << records[i]->objectId();
        table.enterElsewhere(records[i]->objectId(), &records[i]);
    }
    table.enterElsewhere(3.0, &records[7]); // a later record under a known identifier

    const struct
    {
        double id;
        const RecordPtr *expected;
    } cases[] = {
        {0.0, &records[0]},  {-0.0, &records[0]}, {3.0, &records[7]},
        {7.0, &records[2]},  {9.0, &records[3]},  {2.5, &records[4]},
        {1e12, &records[5]}, {-4.0, &records[6]}, {1.0, nullptr},
        {2.0, nullptr},      {8.0, nullptr},      {std::numeric_limits<double>::quiet_NaN(), nullptr},
    };
    for (const auto &c : cases) {
        const RecordPtr found = table.objectForId(c.id);
        if (c.expected)
            EXPECT_EQ(found, *c.expected) << c.id;
        else
            EXPECT_EQ(found, nullptr) << c.id;
    }
}
