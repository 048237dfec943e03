#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size()) << qPrintable(path);
}

} // namespace testsupport
