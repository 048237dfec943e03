#pragma once

#include <cstddef>
#include <utility>

namespace platform {

// The memory behind a PageArray: a small block on the heap, or a large one mapped from the system on 2 MB
// bounds and advised to take huge pages. A large block grows by moving its pages, not its bytes, and hands
// its pages over the same way (movePages()).
class PageBlock
{
public:
    static constexpr size_t kHugePage = size_t(2) << 20;
    // Blocks from this size on are mapped.
    static constexpr size_t kMappedFrom = size_t(1) << 20;

    PageBlock() = default;
    ~PageBlock() { release(); }
    PageBlock(PageBlock &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_bytes(std::exchange(other.m_bytes, 0))
        , m_mapped(std::exchange(other.m_mapped, false))
    { }
    PageBlock &operator=(PageBlock &&other) noexcept
    {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_bytes = std::exchange(other.m_bytes, 0);
            m_mapped = std::exchange(other.m_mapped, false);
        }
        return *this;
    }

    char *data() const { return m_data; }
    size_t bytes() const { return m_bytes; }
    bool mapped() const { return m_mapped; }

    // Makes the block at least `bytes` long, keeping its first `used` bytes. Throws std::bad_alloc.
    void grow(size_t bytes, size_t used);
    // Takes a mapped block of at least `bytes` (rounded up to whole huge pages), its memory untouched.
    void map(size_t bytes);
    void release();

    // Moves the pages of [offset, offset + length) of this mapped block (offset and length on huge-page
    // bounds) over the same length of `target`'s pages at targetOffset (on a huge-page bound too), and gives
    // up what is left of this block. The bytes are not copied where the system can move the pages.
    void movePagesInto(PageBlock &target, size_t targetOffset, size_t offset, size_t length);

private:
    char *m_data = nullptr;
    size_t m_bytes = 0;
    bool m_mapped = false;
};

} // namespace platform
