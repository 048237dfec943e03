#include "ArchiveChunkSupply.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <system_error>

namespace platform {

namespace {

constexpr size_t kPage = size_t(4) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kSmallChunk = size_t(8) << 20;
constexpr size_t kLargeChunk = size_t(32) << 20;
// Archives smaller than this (every archive but a large library's) start no thread.
constexpr size_t kFaultAheadAfter = 4;

} // namespace

ArchiveChunkSupply::~ArchiveChunkSupply()
{
    if (m_next.valid())
        m_next.wait();
}

// Each chunk lies on huge-page bounds and asks for huge pages: one fault and one page-table entry per 2 MB
// instead of 512, which on a virtual machine (whose host keeps a shadow of every entry) is most of the cost of
// fresh memory.
EncodedArchive::Chunk ArchiveChunkSupply::map(size_t capacity)
{
    void *mapped = ::mmap(nullptr, capacity + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const size_t after = start + capacity + kHugePage - (aligned + capacity))
        ::munmap(reinterpret_cast<void *>(aligned + capacity), after);
    char *memory = reinterpret_cast<char *>(aligned);
    ::madvise(memory, capacity, MADV_HUGEPAGE);
    EncodedArchive::Chunk chunk;
    chunk.data = std::unique_ptr<char, EncodedArchive::UnmapMemory>(memory, EncodedArchive::UnmapMemory {capacity});
    chunk.capacity = capacity;
    return chunk;
}

EncodedArchive::Chunk ArchiveChunkSupply::mapFaultedIn(size_t capacity)
{
    EncodedArchive::Chunk chunk = map(capacity);
    // A write to each page makes the kernel give it; its content (zero) is what it had.
    volatile char *page = chunk.data.get();
    for (size_t offset = 0; offset < capacity; offset += kPage)
        page[offset] = 0;
    return chunk;
}

EncodedArchive::Chunk ArchiveChunkSupply::take(size_t bytes)
{
    ++m_handedOut;
    EncodedArchive::Chunk chunk;
    if (m_next.valid()) {
        chunk = m_next.get();
        if (chunk.capacity < bytes)
            chunk = EncodedArchive::Chunk();
    }
    const size_t size = m_handedOut > kFaultAheadAfter ? kLargeChunk : kSmallChunk;
    if (!chunk.data)
        chunk = map(std::max(size, (bytes + kPage - 1) / kPage * kPage));
    if (m_faultInAhead && m_handedOut >= kFaultAheadAfter) {
        try {
            m_next = std::async(std::launch::async, &ArchiveChunkSupply::mapFaultedIn, kLargeChunk);
        } catch (const std::system_error &) {
            // No thread to be had: the next chunk is mapped when it is needed and faulted in as it is filled.
        }
    }
    return chunk;
}

} // namespace platform
