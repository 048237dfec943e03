#include "EncodedArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qint64 kStartDiskEvery = qint64(16) << 20;

} // namespace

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

template<class Put> bool EncodedArchive::forEachRun(Put put) const
{
    if (!put(std::string_view(m_head)))
        return false;
    // Entries are stored in the order they were finished, which is mostly the order they are written in:
    // neighbours in memory go out as one run.
    const char *runStart = nullptr;
    size_t runLength = 0;
    for (const Span &span : m_spans) {
        const std::string_view text = entry(span);
        if (runStart && runStart + runLength == text.data()) {
            runLength += text.size();
            continue;
        }
        if (runStart && !put(std::string_view(runStart, runLength)))
            return false;
        runStart = text.data();
        runLength = text.size();
    }
    if (runStart && !put(std::string_view(runStart, runLength)))
        return false;
    return put(std::string_view(m_tail));
}

bool EncodedArchive::writeTo(int fd) const
{
    // The entries are gathered into a buffer that stays in the processor's cache and written from there: the
    // kernel copies scattered entries (a writev of each) at half the speed.
    constexpr size_t kBuffer = size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new char[kBuffer]);
    size_t filled = 0;
    const off_t first = ::lseek(fd, 0, SEEK_CUR);
    qint64 written = 0;
    qint64 started = 0;
    const auto flush = [&]() {
        for (size_t done = 0; done < filled;) {
            const ssize_t n = ::write(fd, buffer.get() + done, filled - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = EIO;
                return false;
            }
            done += size_t(n);
        }
        written += qint64(filled);
        filled = 0;
        if (first >= 0 && written - started >= kStartDiskEvery) {
            ::sync_file_range(fd, first + started, written - started, SYNC_FILE_RANGE_WRITE);
            started = written;
        }
        return true;
    };
    const bool ok = forEachRun([&](std::string_view text) {
        while (!text.empty()) {
            const size_t n = std::min(text.size(), kBuffer - filled);
            std::memcpy(buffer.get() + filled, text.data(), n);
            filled += n;
            text.remove_prefix(n);
            if (filled == kBuffer && !flush())
                return false;
        }
        return true;
    });
    return ok && flush();
}

bool EncodedArchive::writeTo(QIODevice &device) const
{
    // Through a buffer of our own: one write call per entry would cost more than the text.
    std::string buffer;
    const auto flush = [&]() {
        const bool ok = buffer.empty() || device.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
        buffer.clear();
        return ok;
    };
    return forEachRun([&](std::string_view text) {
               buffer.append(text);
               return buffer.size() < (size_t(1) << 20) || flush();
           })
        && flush();
}

QByteArray EncodedArchive::toByteArray() const
{
    QByteArray data(m_size, Qt::Uninitialized);
    char *out = data.data();
    forEachRun([&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
        return true;
    });
    return data;
}

QByteArray EncodedArchive::takeByteArray()
{
    QByteArray data(m_size, Qt::Uninitialized);
    char *out = data.data();
    const auto put = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    put(m_head);
    for (Chunk &chunk : m_chunks)
        chunk.pending = chunk.size;
    // Chunks go as soon as their entries are out, so the archive is not held twice over.
    for (size_t done = 0; done < m_spans.size();) {
        const size_t end = std::min(m_spans.size(), done + 4096);
        for (; done < end; ++done) {
            put(entry(m_spans[done]));
            m_chunks[m_spans[done].chunk].pending -= m_spans[done].length;
        }
        for (Chunk &chunk : m_chunks)
            if (chunk.data && chunk.pending == 0)
                chunk.data.reset();
    }
    put(m_tail);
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
