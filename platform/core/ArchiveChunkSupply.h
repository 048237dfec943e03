#pragma once

#include "EncodedArchive.h"

#include <future>

namespace platform {

// Hands the archiver the pieces of memory its entries are written into. Writing into fresh memory costs far
// more than the text itself (every new page is faulted in and zeroed, and on a virtual machine the host maps
// it as well): once an archive is large, the next piece is faulted in on a thread of its own while the
// archiver fills the current one, so that cost runs beside the encoding instead of inside it.
class ArchiveChunkSupply
{
public:
    // Without faulting in ahead, every chunk is mapped when it is taken (for archivers that run on threads of
    // their own already).
    explicit ArchiveChunkSupply(bool faultInAhead = true)
        : m_faultInAhead(faultInAhead)
    { }
    ~ArchiveChunkSupply();
    ArchiveChunkSupply(const ArchiveChunkSupply &) = delete;
    ArchiveChunkSupply &operator=(const ArchiveChunkSupply &) = delete;

    // A chunk of at least `bytes`. Throws std::bad_alloc when the system has no memory to give.
    EncodedArchive::Chunk take(size_t bytes);
    // A chunk to hand out first (what another archiver left of its last one): its pages are already faulted in.
    void give(EncodedArchive::Chunk chunk) { m_given = std::move(chunk); }

private:
    static EncodedArchive::Chunk map(size_t capacity);
    static EncodedArchive::Chunk mapFaultedIn(size_t capacity);

    std::future<EncodedArchive::Chunk> m_next;
    EncodedArchive::Chunk m_given;
    size_t m_handedOut = 0;
    bool m_faultInAhead = true;
};

} // namespace platform
