#include "TemporaryFiles.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString privateTemporaryDirectory()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString base = !runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()
        ? QString::fromLocal8Bit(runtime) + QStringLiteral("/corvane")
        : QDir::tempPath() + QStringLiteral("/corvane-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(base);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 0077) != 0)
        return QString();
    return base;
}

} // namespace platform
