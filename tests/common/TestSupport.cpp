#include "TestSupport.h"

#include <QDir>
#include <QUuid>

namespace testsupport {

QString sourceRoot()
{
    return QStringLiteral(CORVANE_SOURCE_ROOT);
}

QString fixturePath(const QString &relativePath)
{
    return sourceRoot() + QStringLiteral("/tests/fixtures/") + relativePath;
}

QString homeDir()
{
    return QDir::homePath();
}

QString makeTempDir(const QString &prefix)
{
    const QString path = homeDir() + QStringLiteral("/tmp/") + prefix + QLatin1Char('-')
                         + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(path);
    return path;
}

} // namespace testsupport
