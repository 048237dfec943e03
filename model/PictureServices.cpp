#include "PictureServices.h"

#include "Dates.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

QString PictureServices::resolveAlias(const QString &path) const
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

bool PictureServices::isValidFileOrAlias(const QString &path) const
{
    return QFileInfo(resolveAlias(path)).isFile();
}

bool PictureServices::writeAlias(const QString &aliasPath, const QString &target) const
{
    // A link beside the alias, renamed over it, so a failure keeps the old alias.
    const QString temporary = aliasPath + QStringLiteral(".new");
    QFile::remove(temporary);
    if (!QFile::link(target, temporary))
        return false;
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(aliasPath).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}
