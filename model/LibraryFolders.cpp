#include "LibraryFolders.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

#include <cmath>

namespace {

QMutex rootMutex;
QString rootOverride;

} // namespace

QString LibraryFolders::libraryDir()
{
    {
        QMutexLocker locker(&rootMutex);
        if (!rootOverride.isEmpty())
            return rootOverride;
    }
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return pictures + QStringLiteral("/Corvane Library.vrklib");
}

QString LibraryFolders::originalDir()
{
    return libraryDir() + QStringLiteral("/Photo/Original");
}
QString LibraryFolders::thumbDir()
{
    return libraryDir() + QStringLiteral("/Photo/Thumb");
}
QString LibraryFolders::iconDir()
{
    return libraryDir() + QStringLiteral("/Tag");
}

void LibraryFolders::setLibraryDir(const QString &root)
{
    QMutexLocker locker(&rootMutex);
    rootOverride = root;
}

QString LibraryFolders::identifierText(double identifier)
{
    if (std::isfinite(identifier) && identifier == std::floor(identifier) && std::fabs(identifier) < 9.0e15)
        return QString::number(static_cast<qint64>(identifier));
    return QString::number(identifier, 'g', 17);
}
