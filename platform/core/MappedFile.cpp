#include "MappedFile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MappedFile", text);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Files up to this size are mapped in at once; larger ones as their reader walks them, or not at all when it
// copies them (a large keyed archive is read in pieces, each copied into a buffer of its own).
constexpr qint64 kPopulatedUpTo = qint64(8) << 20;

} // namespace

MappedFile::~MappedFile()
{
    close();
}

bool MappedFile::open(const QString &path, QString *error, qint64 maxBytes)
{
    close();
    const auto failed = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Non-blocking, so that opening a FIFO does not wait for a writer before it is refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failed(tr("cannot read %1: %2").arg(path, systemError()));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(tr("cannot read %1: not a regular file").arg(path));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return failed(tr("%1 is too large").arg(path));
    }
    if (st.st_size == 0) {
        ::close(fd);
        return true;
    }
    // A small file is populated at once: the kernel maps the cached pages in one go instead of one fault at a
    // time.
    const int populate = st.st_size <= kPopulatedUpTo ? MAP_POPULATE : 0;
    void *data = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | populate, fd, 0);
    if (data == MAP_FAILED) {
        const int mapError = errno;
        ::close(fd);
        errno = mapError;
        return failed(tr("cannot read %1: %2").arg(path, systemError()));
    }
    m_data = data;
    m_size = size_t(st.st_size);
    m_descriptor = fd; // kept for copy()
    return true;
}

void MappedFile::close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_data = nullptr;
    m_size = 0;
    m_descriptor = -1;
}

bool MappedFile::copy(const char *from, const char *to, char *into) const
{
    const char *begin = static_cast<const char *>(m_data);
    if (!m_data || from < begin || to > begin + m_size || to < from)
        return false;
    off_t offset = off_t(from - begin);
    size_t left = size_t(to - from);
    while (left > 0) {
        const ssize_t got = ::pread(m_descriptor, into, left, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file was cut short under us
        into += got;
        offset += got;
        left -= size_t(got);
    }
    return true;
}

void MappedFile::doneWith(const char *from, const char *to) const
{
    constexpr uintptr_t kPage = 4096;
    const char *begin = static_cast<const char *>(m_data);
    from = std::max(from, begin);
    to = std::min(to, begin + m_size);
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(kPage - 1);
    if (!m_data || last <= first)
        return;
    // The mapping is private and never written, so its pages are the file's: dropping them loses nothing.
    ::madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

QByteArray MappedFile::bytes() const
{
    return m_data ? QByteArray::fromRawData(static_cast<const char *>(m_data), qsizetype(m_size)) : QByteArray();
}

} // namespace platform
