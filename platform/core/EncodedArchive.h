#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// A finished keyed archive as the archiver made it: the text of its entries in the large pieces of memory
// they were written into (their references held short, spelt out as they are written), and where each entry lies. Written to a file from there, a large library's archive
// is never copied into one buffer of its size (which would hold it twice in memory and fault in gigabytes of
// fresh pages only to be copied once more by the kernel).
class EncodedArchive
{
public:
    EncodedArchive();
    ~EncodedArchive();
    EncodedArchive(EncodedArchive &&other) noexcept;
    EncodedArchive &operator=(EncodedArchive &&other) noexcept;
    EncodedArchive(const EncodedArchive &) = delete;
    EncodedArchive &operator=(const EncodedArchive &) = delete;

    // An archive already encoded into one buffer (a small one), to be written the same way. Null when bytes
    // is empty.
    static EncodedArchive fromByteArray(const QByteArray &bytes);

    // No archive (the encoding failed).
    bool isNull() const { return m_head.empty(); }
    qint64 size() const { return m_size; }

    // Writes the whole archive at the file's current position. A large archive goes to the disk directly,
    // without passing through the kernel's cache, where the file system allows it (the file's blocks are then
    // taken before it is written); otherwise the disk is asked to start on every 16 MB written at once, so that
    // a closing fsync finds most of a large archive on its way. False with errno set when a write fails.
    bool writeTo(int fd) const;
    bool writeTo(QIODevice &device) const;
    // The archive in one buffer, for small archives and callers that want bytes.
    QByteArray toByteArray() const;
    // The same, giving back the pieces' memory as their entries are copied out: the archive is not held
    // twice over. The archive is empty afterwards.
    QByteArray takeByteArray();

    // A piece of memory that entries are written into. Chunks are mapped from the system and given back to it
    // when they go, whatever the allocator's thresholds.
    struct UnmapMemory
    {
        size_t length; // no initialiser: the enclosing class must see this as default-constructible
        void operator()(char *memory) const;
    };
    struct Chunk
    {
        std::unique_ptr<char, UnmapMemory> data;
        size_t size = 0;
        size_t capacity = 0;
        size_t pending = 0; // bytes of entries not yet taken by takeByteArray()

        // Gives the memory past `size` back to the system (it reads as zeros if touched again).
        void releaseUnused();
        // The memory past `size`, from the next 4 kB on, as a chunk of its own (which then owns it) for more
        // entries; empty when too little is left.
        Chunk splitOffUnused();
    };
    // A chunk of `capacity` bytes (a multiple of 4 kB) on huge-page bounds that asks for huge pages: one fault and
    // one page-table entry per 2 MB instead of 512, which on a virtual machine (whose host keeps a shadow of every
    // entry) is most of the cost of fresh memory. Without data when the system has no memory to give.
    static Chunk mapChunk(size_t capacity);

private:
    friend class KeyedArchiver;
    friend class ArchivePieces;

    // Where an entry's text lies: 12 bytes, as a large library has tens of millions of entries.
    struct Span
    {
        quint32 chunk;
        quint32 offset;
        quint32 length;
    };

    std::string_view entry(const Span &span) const
    {
        if (span.length == 0)
            return {};
        return {m_chunks[span.chunk].data.get() + span.offset, span.length};
    }
    // A stretch of the archive's text; the entries' text holds UID tokens (PlistXmlWriter::uidToken) to be spelt
    // out, the head and the tail do not.
    struct Run
    {
        std::string_view text;
        bool tokens;
    };
    class Speller;
    // Calls `put` with the archive's text in order, in runs as long as the entries lie next to each other.
    template<class Put> bool forEachRun(Put put) const;
    template<class Flush> qint64 fillBuffers(char *buffer, size_t capacity, Flush flush) const;
    enum class DirectResult { Written, Failed, NotSupported };
    DirectResult writeDirect(int fd, off_t first) const;
    bool writeBuffered(int fd, off_t first) const;
    void clear();

    std::string m_head;
    std::vector<Chunk> m_chunks;
    std::vector<Span> m_spans;
    std::string m_tail; // after the entries: the top-level dictionary and the end of the document
    qint64 m_size = 0; // the text written, references spelt out
};

} // namespace platform
