#include "LibraryStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

LibraryStorage::Problem LibraryStorage::fromError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Problem::DiskFull;
    case EROFS:
        return Problem::ReadOnly;
    case EACCES:
    case EPERM:
        return Problem::NotPermitted;
    default:
        return Problem::None;
    }
}

LibraryStorage::Problem LibraryStorage::problemOf(const QString &folder, qint64 neededBytes)
{
    QString existing = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo(existing).isDir() && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    const QByteArray path = QFile::encodeName(existing);
    struct statvfs volume = {};
    if (::statvfs(path.constData(), &volume) != 0)
        return Problem::None;
    if (volume.f_flag & ST_RDONLY)
        return Problem::ReadOnly;
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return fromError(errno);
    if (qint64(volume.f_bavail) * qint64(volume.f_frsize) < std::max(LeastFreeBytes, neededBytes))
        return Problem::DiskFull;
    return Problem::None;
}

QString LibraryStorage::describe(Problem problem)
{
    switch (problem) {
    case Problem::DiskFull:
        return QCoreApplication::translate("LibraryStorage", "the library's disk is full");
    case Problem::ReadOnly:
        return QCoreApplication::translate("LibraryStorage", "the library's disk is read-only");
    case Problem::NotPermitted:
        return QCoreApplication::translate("LibraryStorage", "you may not write to the library's folder");
    case Problem::None:
        break;
    }
    return {};
}
