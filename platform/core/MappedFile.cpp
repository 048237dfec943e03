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

// Files up to this size are mapped in at once; larger ones as their reader walks them.
constexpr qint64 kPopulatedUpTo = qint64(64) << 20;
constexpr uintptr_t kPage = 4096;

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
    const int mapError = errno;
    ::close(fd);
    if (data == MAP_FAILED) {
        errno = mapError;
        return failed(tr("cannot read %1: %2").arg(path, systemError()));
    }
    m_data = data;
    m_size = size_t(st.st_size);
    return true;
}

void MappedFile::close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

void MappedFile::readAhead(const char *from, const char *to) const
{
    const char *begin = static_cast<const char *>(m_data);
    from = std::max(from, begin);
    to = std::min(to, begin + m_size);
    const uintptr_t first = reinterpret_cast<uintptr_t>(from) & ~(kPage - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(to);
    if (!m_data || last <= first)
        return;
    void *start = reinterpret_cast<void *>(first);
    if (::madvise(start, last - first, MADV_POPULATE_READ) != 0)
        ::madvise(start, last - first, MADV_WILLNEED); // an older system: at least have the file read
}

void MappedFile::doneWith(const char *from, const char *to) const
{
    const char *begin = static_cast<const char *>(m_data);
    from = std::max(from, begin);
    to = std::min(to, begin + m_size);
    // Only whole pages inside the range: a page shared with what is still read stays.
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
