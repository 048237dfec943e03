#include "ArchivedReferences.h"

#include <gtest/gtest.h>

#include <limits>

// What a record keeps of an archive's references until the library resolves them: the same members as the
// archive's own arrays would give, whatever a damaged archive puts in them.
TEST(ArchivedReferences, KeepsOnlyWhatResolvingWouldUse)
{
    const std::vector<double> identifiers
        = identifiersFromArchive({12.0, QStringLiteral("7"), QVariant(), qint64(1) << 40, 3, QVariantList {4.0}});
    EXPECT_EQ(identifiers, (std::vector<double> {12.0, double(qint64(1) << 40), 3.0}));

    const std::vector<CountedIdentifier> members = countedIdentifiersFromArchive(
        {5.0, QStringLiteral("6"), 7.0, 8.0, 9.0, 10.0}, {2, 3, -1, QStringLiteral("4"), 1e12, 2.9});
    const std::vector<std::pair<double, int>> expected {
        {5.0, 2}, {7.0, 0}, {8.0, 0}, {9.0, std::numeric_limits<int>::max()}, {10.0, 2}};
    ASSERT_EQ(members.size(), expected.size());
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].identifier, expected[i].first) << i;
        EXPECT_EQ(members[i].count, expected[i].second) << i;
    }
    // Arrays of different lengths stand for nothing.
    EXPECT_TRUE(countedIdentifiersFromArchive({5.0, 6.0}, {1}).empty());
}
