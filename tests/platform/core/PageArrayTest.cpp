// The page-backed array under the parsed form of large archives: values survive growth by moved pages, a value
// taken from the array itself may be appended while it grows, and pages handed to another block keep their bytes.
#include "PageArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::PageArray;
using platform::PageBlock;

TEST(PageArray, ValuesSurviveGrowthFromTheHeapIntoMovedPages)
{
    PageArray<uint64_t> values;
    std::vector<uint64_t> expected;
    // Far past the heap's limit and several huge pages, so the block is mapped and then moved more than once.
    const size_t count = 3 * PageBlock::kHugePage / sizeof(uint64_t) + 17;
    for (size_t i = 0; i < count; ++i) {
        // Whenever the array is about to grow, the value appended is one it holds.
        const bool full = !values.empty() && values.size() == values.capacity();
        const uint64_t value = full ? values[values.size() / 2] : i * 2654435761u;
        if (full)
            values.push_back(values[values.size() / 2]);
        else
            values.push_back(value);
        expected.push_back(value);
    }
    ASSERT_TRUE(values.block().mapped());
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(values[i], expected[i]) << i;
}

TEST(PageBlock, PagesMovedIntoAnotherBlockKeepTheirBytes)
{
    PageBlock source;
    source.map(3 * PageBlock::kHugePage);
    for (size_t i = 0; i < source.bytes(); i += 4096)
        source.data()[i] = char(i / 4096);
    PageBlock target;
    target.map(4 * PageBlock::kHugePage);
    source.movePagesInto(target, PageBlock::kHugePage, PageBlock::kHugePage, 2 * PageBlock::kHugePage);
    EXPECT_EQ(source.data(), nullptr);
    for (size_t i = 0; i < 2 * PageBlock::kHugePage; i += 4096)
        ASSERT_EQ(target.data()[PageBlock::kHugePage + i], char((PageBlock::kHugePage + i) / 4096)) << i;
}
