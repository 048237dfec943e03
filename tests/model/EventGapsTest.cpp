#include "EventGaps.h"

#include <gtest/gtest.h>

TEST(EventGapsTest, SplitsWhereTheGapExceedsTheMeanOfOrdinaryGaps)
{
    const double day = 86400.0;
    const struct
    {
        const char *name;
        QList<double> seconds;
        QList<bool> starts;
    } cases[] = {
        // gaps 0, 300, 60: mean (60 + 300 + 60) / 2 = 210, so the second photo opens an event
        {"10:00, 10:05, 10:06", {36000, 36300, 36360}, {false, true, false}},
        // every gap clamped: no mean, one event
        {"three days, seconds apart", {0, 10, 3 * day, 3 * day + 5, 7 * day}, {false, false, false, false, false}},
        // a gap of exactly a day enters the mean; one second more is clamped and stays out
        {"exactly a day", {0, 60, day + 60}, {false, false, true}},
        {"a day and a second", {0, 60, day + 61, day + 121}, {false, false, true, false}},
        // equal dates: gap 0 counts as a minute and never opens an event
        {"equal dates", {100, 100, 100}, {false, false, false}},
        {"one photo", {5}, {false}},
        {"none", {}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EventGaps::eventStarts(c.seconds), c.starts) << c.name;
}
