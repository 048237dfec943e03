#include "ReplaceFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool replaceFileAtomically(const QString &path, const QByteArray &bytes, QString *error, unsigned mode)
{
    const QByteArray finalName = QFile::encodeName(path);
    QByteArray temp = QFile::encodeName(QFileInfo(path).absolutePath()) + "/."
        + QFile::encodeName(QFileInfo(path).fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(error, path, errno);
    ::fchmod(fd, mode_t(mode));
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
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
