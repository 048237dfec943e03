#include "KeptCopy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A copy of the file under a name where nothing stands, made through no link, with the file's permission bits:
// false when the name is taken (errno EEXIST) or the copy could not be made (nothing is left of it then).
bool copyToNewFile(const QString &path, const QByteArray &copy)
{
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st;
    const mode_t mode = ::fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0600;
    const int out = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t read = ::read(in, buffer, sizeof buffer);
        if (read == 0)
            break;
        if (read < 0 && errno == EINTR)
            continue;
        ssize_t written = 0;
        while (read > 0 && written < read) {
            const ssize_t step = ::write(out, buffer + written, size_t(read - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            written += step;
        }
        if (read < 0 || written < read) {
            ok = false;
            break;
        }
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(copy.constData());
        errno = EIO;
    }
    return ok;
}

} // namespace

QString KeptCopy::keep(const QString &path, const QString &firstName)
{
    const QByteArray source = QFile::encodeName(path);
    for (int number = 1; number <= MostCopies; ++number) {
        const QString copy = number == 1 ? firstName : firstName + u'.' + QString::number(number);
        const QByteArray name = QFile::encodeName(copy);
        if (::link(source.constData(), name.constData()) == 0)
            return copy;
        if (errno == EEXIST)
            continue;
        if (copyToNewFile(path, name))
            return copy;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString KeptCopy::moveAside(const QString &path, const QString &firstName)
{
    const QString copy = keep(path, firstName);
    if (copy.isEmpty())
        return QString();
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        ::unlink(QFile::encodeName(copy).constData());
        return QString();
    }
    return copy;
}
