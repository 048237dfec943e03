#include "ArchiveChunkSupply.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace platform {

namespace {

constexpr size_t kPage = size_t(4) << 10;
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

EncodedArchive::Chunk ArchiveChunkSupply::map(size_t capacity)
{
    EncodedArchive::Chunk chunk = EncodedArchive::mapChunk(capacity);
    if (!chunk.data)
        throw std::bad_alloc();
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
    if (m_given.data) {
        EncodedArchive::Chunk given = std::move(m_given);
        if (given.capacity >= bytes)
            return given;
    }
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
