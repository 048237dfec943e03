#include "EncodedArchive.h"

#include "PlistXmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

constexpr qint64 kStartDiskEvery = qint64(16) << 20;
// Written directly to the disk: archives of this size or more, in blocks of kBlock, from kDirectBuffers buffers.
constexpr qint64 kLeastForDirect = qint64(8) << 20;
constexpr size_t kBlock = size_t(4) << 10;
constexpr size_t kPage = size_t(4) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
// A chunk's unused end is split off for more entries when it is at least this long.
constexpr size_t kLeastSplit = size_t(64) << 10;
// One huge page each: on their way to the disk, four of them keep it as busy as larger buffers did.
constexpr size_t kDirectBuffer = kHugePage;
constexpr size_t kDirectBuffers = 4;

// Calls `write(done)` until all of `length` bytes are written; false with errno set otherwise.
template<class Write> bool writeFully(size_t length, Write write)
{
    for (size_t done = 0; done < length;) {
        const ssize_t n = write(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Writes all of `length` bytes at `offset`; false with errno set otherwise.
bool writeAllAt(int fd, const char *bytes, size_t length, off_t offset)
{
    return writeFully(length,
                      [&](size_t done) { return ::pwrite(fd, bytes + done, length - done, offset + off_t(done)); });
}

} // namespace

// Copies the archive's text into buffers, its entries' UID tokens spelt out as the lines they stand for. The lines
// of a token that do not fit in what is left of one buffer are kept and finished in the next.
class EncodedArchive::Speller
{
public:
    // Fills `to` with up to `room` bytes of `run` (advanced past what was taken) and answers how many it wrote.
    size_t fill(Run &run, char *to, size_t room);
    // Whether a run is not yet all written.
    bool hasMore(const Run &run) const { return !run.text.empty() || m_kept < m_keptEnd; }

private:
    char m_lines[PlistXmlWriter::kMostUidBytes];
    size_t m_kept = 0;
    size_t m_keptEnd = 0;
};

size_t EncodedArchive::Speller::fill(Run &run, char *to, size_t room)
{
    size_t written = std::min(room, m_keptEnd - m_kept);
    std::memcpy(to, m_lines + m_kept, written);
    m_kept += written;
    std::string_view &text = run.text;
    while (written < room && !text.empty()) {
        const auto *mark = run.tokens
            ? static_cast<const char *>(std::memchr(text.data(), PlistXmlWriter::kUidTokenMark, text.size()))
            : nullptr;
        const size_t plain = mark ? size_t(mark - text.data()) : text.size();
        const size_t n = std::min(plain, room - written);
        std::memcpy(to + written, text.data(), n);
        written += n;
        text.remove_prefix(n);
        if (n < plain || !mark)
            break;
        const int depth = PlistXmlWriter::tokenDepth(mark);
        const quint32 number = PlistXmlWriter::tokenNumber(mark);
        text.remove_prefix(PlistXmlWriter::kUidTokenBytes);
        if (room - written >= PlistXmlWriter::kQuickUidRoom && depth < PlistXmlWriter::kQuickUidDepths) {
            written = size_t(PlistXmlWriter::spellUidQuickly(to + written, depth, number) - to);
            continue;
        }
        if (PlistXmlWriter::uidLength(depth, number) <= room - written) {
            written = size_t(PlistXmlWriter::spellUid(to + written, depth, number) - to);
            continue;
        }
        m_keptEnd = size_t(PlistXmlWriter::spellUid(m_lines, depth, number) - m_lines);
        m_kept = room - written;
        std::memcpy(to + written, m_lines, m_kept);
        written = room;
    }
    return written;
}

EncodedArchive::EncodedArchive() = default;
EncodedArchive::~EncodedArchive() = default;
EncodedArchive::EncodedArchive(EncodedArchive &&other) noexcept = default;
EncodedArchive &EncodedArchive::operator=(EncodedArchive &&other) noexcept = default;

EncodedArchive EncodedArchive::fromByteArray(const QByteArray &bytes)
{
    EncodedArchive archive;
    archive.m_head.assign(bytes.constData(), size_t(bytes.size()));
    archive.m_size = bytes.size();
    return archive;
}

void EncodedArchive::UnmapMemory::operator()(char *memory) const
{
    ::munmap(memory, length);
}

EncodedArchive::Chunk EncodedArchive::mapChunk(size_t capacity)
{
    void *mapped = ::mmap(nullptr, capacity + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return {};
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const size_t after = start + capacity + kHugePage - (aligned + capacity))
        ::munmap(reinterpret_cast<void *>(aligned + capacity), after);
    char *memory = reinterpret_cast<char *>(aligned);
    ::madvise(memory, capacity, MADV_HUGEPAGE);
    Chunk chunk;
    chunk.data = std::unique_ptr<char, UnmapMemory>(memory, UnmapMemory {capacity});
    chunk.capacity = capacity;
    return chunk;
}

EncodedArchive::Chunk EncodedArchive::Chunk::splitOffUnused()
{
    const size_t kept = (size + kPage - 1) / kPage * kPage;
    if (!data || capacity - kept < kLeastSplit)
        return {};
    if (kept == 0)
        return std::move(*this);
    Chunk rest;
    rest.data = std::unique_ptr<char, UnmapMemory>(data.get() + kept, UnmapMemory {capacity - kept});
    rest.capacity = capacity - kept;
    capacity = kept;
    data.get_deleter().length = kept;
    return rest;
}

void EncodedArchive::Chunk::releaseUnused()
{
    const size_t kept = (size + kPage - 1) / kPage * kPage;
    if (data && kept < capacity)
        ::madvise(data.get() + kept, capacity - kept, MADV_DONTNEED);
}

template<class Put> bool EncodedArchive::forEachRun(Put put) const
{
    if (!put(Run {m_head, false}))
        return false;
    // Entries are stored in the order they were finished, which is mostly the order they are written in:
    // neighbours in memory go out as one run.
    const char *runStart = nullptr;
    size_t runLength = 0;
    for (const Span &span : m_spans) {
        if (span.length == 0) // "$null", written with the head
            continue;
        const std::string_view text = entry(span);
        if (runStart && runStart + runLength == text.data()) {
            runLength += text.size();
            continue;
        }
        if (runStart && !put(Run {std::string_view(runStart, runLength), true}))
            return false;
        runStart = text.data();
        runLength = text.size();
    }
    if (runStart && !put(Run {std::string_view(runStart, runLength), true}))
        return false;
    return put(Run {m_tail, false});
}

// Puts the archive together in buffers of `capacity` bytes, starting with `buffer`: `flush(bytes)` takes each one
// filled that more is to follow and answers the next to fill (null to stop). Answers how many bytes the last
// buffer holds, not flushed (up to `capacity`), or -1 when the archive was not put together whole.
template<class Flush> qint64 EncodedArchive::fillBuffers(char *buffer, size_t capacity, Flush flush) const
{
    Speller speller;
    size_t filled = 0;
    const bool ok = forEachRun([&](Run run) {
        while (speller.hasMore(run)) {
            if (filled == capacity) {
                buffer = flush(filled);
                filled = 0;
                if (!buffer)
                    return false;
            }
            filled += speller.fill(run, buffer + filled, capacity - filled);
        }
        return true;
    });
    return ok ? qint64(filled) : -1;
}

// Straight from our buffers to the disk (O_DIRECT), where the file system allows it: the kernel neither copies
// the archive into its cache (fresh memory as large as the archive, each page of which costs more than the copy)
// nor writes it back later. Several buffers are on their way to the disk at once while the next is filled. The
// end of the archive that does not fill a whole block goes through the cache as before.
EncodedArchive::DirectResult EncodedArchive::writeDirect(int fd, off_t first) const
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (m_size < kLeastForDirect || first < 0 || first % off_t(kBlock) != 0 || flags < 0
        || ::fcntl(fd, F_SETFL, flags | O_DIRECT) != 0)
        return DirectResult::NotSupported;
    // All of the file's blocks are taken at once: the writes then only fill them, so they may run side by side,
    // and a full disk is known before anything is written. Where blocks cannot be taken ahead, the writes take
    // them.
    if (::fallocate(fd, 0, first, off_t(m_size)) != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        const int code = errno;
        ::fcntl(fd, F_SETFL, flags);
        errno = code;
        return DirectResult::Failed;
    }
    struct Buffer
    {
        char *memory;
        std::future<int> written; // errno of the write, 0 when it succeeded
    };
    // The buffers lie in one piece of memory on huge pages: a few faults instead of one per 4 kB page.
    const Chunk memory = mapChunk(kDirectBuffers * kDirectBuffer);
    if (!memory.data) {
        ::fcntl(fd, F_SETFL, flags);
        return DirectResult::NotSupported;
    }
    std::vector<Buffer> buffers(kDirectBuffers);
    for (size_t i = 0; i < kDirectBuffers; ++i)
        buffers[i].memory = memory.data.get() + i * kDirectBuffer;
    int failure = 0;
    const auto waitFor = [&failure](Buffer &buffer) {
        if (buffer.written.valid()) {
            const int code = buffer.written.get();
            if (!failure)
                failure = code;
        }
    };
    size_t current = 0;
    off_t offset = first;
    // Sends the first `bytes` of the current buffer and makes the next one current, once its own write ended.
    const auto send = [&](size_t bytes) -> char * {
        const char *memory = buffers[current].memory;
        const auto write = [fd, memory, bytes, offset] { return writeAllAt(fd, memory, bytes, offset) ? 0 : errno; };
        try {
            buffers[current].written = std::async(std::launch::async, write);
        } catch (const std::system_error &) {
            buffers[current].written = std::async(std::launch::deferred, write); // no thread: written when waited for
        }
        offset += off_t(bytes);
        current = (current + 1) % buffers.size();
        waitFor(buffers[current]);
        return failure == 0 ? buffers[current].memory : nullptr;
    };
    const qint64 filled = fillBuffers(buffers[current].memory, kDirectBuffer, send);
    bool ok = filled >= 0;
    // The last bytes, less than a block, are written through the cache once every direct write has ended.
    const size_t whole = ok ? size_t(filled) / kBlock * kBlock : 0;
    const size_t rest = ok ? size_t(filled) - whole : 0;
    const char *restBytes = buffers[current].memory + whole;
    if (ok && whole > 0)
        ok = send(whole) != nullptr;
    for (Buffer &buffer : buffers)
        waitFor(buffer);
    ::fcntl(fd, F_SETFL, flags);
    if (ok && failure == 0 && rest > 0 && !writeAllAt(fd, restBytes, rest, offset))
        failure = errno;
    if (failure == EINVAL)
        return DirectResult::NotSupported; // the file system takes no direct writes after all
    if (ok && failure == 0 && offset + off_t(rest) != first + off_t(m_size))
        failure = EIO; // the file's blocks were taken for m_size bytes: any other length would leave a wrong file
    if (!ok || failure != 0) {
        errno = failure ? failure : EIO;
        return DirectResult::Failed;
    }
    ::lseek(fd, first + off_t(m_size), SEEK_SET);
    return DirectResult::Written;
}

bool EncodedArchive::writeTo(int fd) const
{
    const off_t first = ::lseek(fd, 0, SEEK_CUR);
    switch (writeDirect(fd, first)) {
    case DirectResult::Written:
        return true;
    case DirectResult::Failed:
        return false;
    case DirectResult::NotSupported:
        break;
    }
    if (first >= 0 && ::lseek(fd, first, SEEK_SET) < 0)
        return false;
    return writeBuffered(fd, first);
}

bool EncodedArchive::writeBuffered(int fd, off_t first) const
{
    // The entries are gathered into a buffer that stays in the processor's cache and written from there: the
    // kernel copies scattered entries (a writev of each) at half the speed.
    constexpr size_t kBuffer = size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new char[kBuffer]);
    qint64 written = 0;
    qint64 started = 0;
    const auto flush = [&](size_t bytes) -> char * {
        if (!writeFully(bytes, [&](size_t done) { return ::write(fd, buffer.get() + done, bytes - done); }))
            return nullptr;
        written += qint64(bytes);
        if (first >= 0 && written - started >= kStartDiskEvery) {
            ::sync_file_range(fd, first + started, written - started, SYNC_FILE_RANGE_WRITE);
            started = written;
        }
        return buffer.get();
    };
    const qint64 rest = fillBuffers(buffer.get(), kBuffer, flush);
    return rest >= 0 && (rest == 0 || flush(size_t(rest)));
}

bool EncodedArchive::writeTo(QIODevice &device) const
{
    // Through a buffer of our own: one write call per entry would cost more than the text.
    constexpr size_t kBuffer = size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new char[kBuffer]);
    const auto flush = [&](size_t bytes) -> char * {
        return device.write(buffer.get(), qint64(bytes)) == qint64(bytes) ? buffer.get() : nullptr;
    };
    const qint64 rest = fillBuffers(buffer.get(), kBuffer, flush);
    return rest >= 0 && (rest == 0 || flush(size_t(rest)));
}

QByteArray EncodedArchive::toByteArray() const
{
    QByteArray data(m_size, Qt::Uninitialized);
    // One buffer the archive's size: it is never flushed.
    const qint64 filled = fillBuffers(data.data(), size_t(m_size), [](size_t) -> char * { return nullptr; });
    Q_ASSERT(filled == m_size || (filled == -1 && m_size == 0));
    Q_UNUSED(filled);
    return data;
}

QByteArray EncodedArchive::takeByteArray()
{
    QByteArray data(m_size, Qt::Uninitialized);
    char *out = data.data();
    char *const end = out + m_size;
    Speller speller;
    // The archive's size counts every reference as spelt out; should it ever fall short, the text is cut there
    // rather than written past the end (or waited on for ever).
    const auto put = [&](Run run) {
        while (speller.hasMore(run) && out < end)
            out += speller.fill(run, out, size_t(end - out));
    };
    put(Run {m_head, false});
    for (Chunk &chunk : m_chunks)
        chunk.pending = chunk.size;
    // Chunks go as soon as their entries are out, so the archive is not held twice over.
    for (size_t done = 0; done < m_spans.size();) {
        const size_t last = std::min(m_spans.size(), done + 4096);
        for (; done < last; ++done) {
            if (m_spans[done].length == 0)
                continue;
            put(Run {entry(m_spans[done]), true});
            m_chunks[m_spans[done].chunk].pending -= m_spans[done].length;
        }
        for (Chunk &chunk : m_chunks)
            if (chunk.data && chunk.pending == 0)
                chunk.data.reset();
    }
    put(Run {m_tail, false});
    Q_ASSERT(out == end);
    clear();
    return data;
}

void EncodedArchive::clear()
{
    std::string().swap(m_head);
    std::vector<Chunk>().swap(m_chunks);
    std::vector<Span>().swap(m_spans);
    std::string().swap(m_tail);
    m_size = 0;
}

} // namespace platform
