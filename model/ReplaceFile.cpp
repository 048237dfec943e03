#include "ReplaceFile.h"

#include "EncodedArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString *error, const QString &path, int code)
{
    if (error)
        *error = QCoreApplication::translate("ReplaceFile", "cannot write %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(code)));
    return false;
}

// Written in pieces, and the disk is asked to start on each piece at once (without waiting for it): the
// closing fsync then finds most of a large archive already on its way, instead of the whole of it.
bool writeAll(int fd, const QByteArray &bytes)
{
    constexpr qint64 kPiece = qint64(16) << 20;
    qint64 done = 0;
    qint64 started = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(std::min(kPiece, bytes.size() - done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
        if (done - started >= kPiece || done == bytes.size()) {
            ::sync_file_range(fd, started, done - started, SYNC_FILE_RANGE_WRITE);
            started = done;
        }
    }
    return true;
}

// Makes the new file beside path, has `write` fill it, flushes it to disk and renames it over path.
bool replaceWith(const QString &path, const std::function<bool(int fd)> &write, QString *error, unsigned mode)
{
    const QByteArray finalName = QFile::encodeName(path);
    QByteArray temp = QFile::encodeName(QFileInfo(path).absolutePath()) + "/."
        + QFile::encodeName(QFileInfo(path).fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, path, errno);
    ::fchmod(fd, mode_t(mode));
    errno = 0;
    if (!write(fd) || ::fsync(fd) != 0) {
        const int code = errno ? errno : EIO;
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, path, code);
    }
    if (::close(fd) != 0 || ::rename(temp.constData(), finalName.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(error, path, code);
    }
    return true;
}

} // namespace

bool replaceFileAtomically(const QString &path, const QByteArray &bytes, QString *error, unsigned mode)
{
    return replaceWith(
        path, [&bytes](int fd) { return writeAll(fd, bytes); }, error, mode);
}

bool replaceFileAtomically(const QString &path, const platform::EncodedArchive &archive, QString *error, unsigned mode)
{
    return replaceWith(
        path, [&archive](int fd) { return archive.writeTo(fd); }, error, mode);
}
