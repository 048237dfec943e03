#include "KXStringAdditions.h"

#include "AliasFile.h"

#include <QFile>

#include <sys/stat.h>

namespace {

bool exists(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString resolveAlias(const QString &path)
{
    if (const auto target = AliasFile::resolve(path))
        return *target;
    return QString(path);
}

bool isAlias(const QString &path)
{
    return AliasFile::isAlias(path);
}

bool isValidAlias(const QString &path)
{
    const auto target = AliasFile::resolve(path);
    return target && exists(*target);
}

bool isValidFileOrAlias(const QString &path)
{
    if (!exists(path))
        return false;
    if (!AliasFile::isAlias(path))
        return true;
    return isValidAlias(path);
}
