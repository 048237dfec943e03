#include "MappedFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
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
    // Populated at once: the kernel maps the cached pages in one go instead of one fault at a time.
    void *data = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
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

QByteArray MappedFile::bytes() const
{
    return m_data ? QByteArray::fromRawData(static_cast<const char *>(m_data), qsizetype(m_size)) : QByteArray();
}

} // namespace platform
