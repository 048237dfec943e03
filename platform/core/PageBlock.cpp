#include "PageBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace platform {

namespace {

size_t roundUp(size_t bytes, size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// Fresh memory on a huge-page bound, advised to take huge pages: one fault and one page-table entry per 2 MB
// instead of 512. Not reserved ahead: only what is touched counts.
char *mapHuge(size_t bytes)
{
    constexpr size_t kHuge = PageBlock::kHugePage;
    void *got
        = ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (got == MAP_FAILED)
        throw std::bad_alloc();
    char *start = static_cast<char *>(got);
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + kHuge - 1) & ~uintptr_t(kHuge - 1));
    if (aligned > start)
        ::munmap(start, size_t(aligned - start));
    if (start + kHuge > aligned)
        ::munmap(aligned + bytes, size_t(start + kHuge - aligned));
    ::madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

} // namespace

void PageBlock::map(size_t bytes)
{
    release();
    bytes = roundUp(std::max<size_t>(bytes, 1), kHugePage);
    m_data = mapHuge(bytes);
    m_bytes = bytes;
    m_mapped = true;
}

void PageBlock::grow(size_t bytes, size_t used)
{
    if (bytes <= m_bytes)
        return;
    if (!m_mapped && bytes < kMappedFrom) {
        bytes = std::max(bytes, size_t(256));
        void *grown = std::realloc(m_data, bytes);
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<char *>(grown);
        m_bytes = bytes;
        return;
    }
    bytes = roundUp(bytes, kHugePage);
    char *grown = mapHuge(bytes);
    // A mapped block's pages move over to the new place (both on huge-page bounds, so the huge pages move
    // whole); a heap block, or a block the system cannot move in one go, is copied.
    const bool moved
        = m_mapped && ::mremap(m_data, m_bytes, m_bytes, MREMAP_MAYMOVE | MREMAP_FIXED, grown) != MAP_FAILED;
    if (!moved && used > 0)
        std::memcpy(grown, m_data, used);
    if (!moved)
        release();
    m_data = grown;
    m_bytes = bytes;
    m_mapped = true;
}

void PageBlock::release()
{
    if (m_mapped)
        ::munmap(m_data, m_bytes);
    else
        std::free(m_data);
    m_data = nullptr;
    m_bytes = 0;
    m_mapped = false;
}

void PageBlock::movePagesInto(PageBlock &target, size_t targetOffset, size_t offset, size_t length)
{
    char *to = target.m_data + targetOffset;
    const bool moved = m_mapped && target.m_mapped && length > 0
        && ::mremap(m_data + offset, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
    if (!moved) {
        std::memcpy(to, m_data + offset, length);
        release();
        return;
    }
    // What is left of this block on either side of the moved pages.
    if (offset > 0)
        ::munmap(m_data, offset);
    if (offset + length < m_bytes)
        ::munmap(m_data + offset + length, m_bytes - offset - length);
    m_data = nullptr;
    m_bytes = 0;
    m_mapped = false;
}

} // namespace platform
