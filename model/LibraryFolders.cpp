/*
 * Works out where the library package lies and builds the paths of its folders from that. A held
 * path wins over a root that was set, and that over the Pictures folder. Held publishes its path
 * through an atomic pointer, so readers take no lock, and paths let go are retired instead of
 * freed because a reader may still be copying one. The rest checks the package's folders before
 * use and turns record identifiers into text for file names.
 */
#include "LibraryFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace {

QMutex rootMutex;
QString rootOverride;
std::atomic<const QString *> heldDir {nullptr};
// Held locations stay until the process ends (one for each library read): a reader on another thread may still
// be copying one that was let go, however long ago.
std::vector<std::unique_ptr<const QString>> retiredDirs;

} // namespace

LibraryFolders::Held::Held()
{
    auto dir = std::make_unique<const QString>(libraryDir());
    const QString *none = nullptr;
    // Only the first hold gets its path published. A later one finds the pointer set, keeps
    // m_holds false and frees its own string, which no reader has seen.
    if (heldDir.compare_exchange_strong(none, dir.get(), std::memory_order_acq_rel)) {
        dir.release();
        m_holds = true;
    }
}

LibraryFolders::Held::~Held()
{
    if (!m_holds)
        return;
    std::unique_ptr<const QString> retired(heldDir.exchange(nullptr, std::memory_order_acq_rel));
    QMutexLocker locker(&rootMutex);
    try {
        // When the vector cannot grow, push_back() leaves its argument as it was, so the handler
        // still has the string to let go of without freeing it.
        retiredDirs.push_back(std::move(retired));
    } catch (const std::bad_alloc &) {
        (void)retired.release(); // kept all the same, unowned
    }
}

QString LibraryFolders::libraryDir()
{
    if (const QString *held = heldDir.load(std::memory_order_acquire))
        return *held;
    {
        // The block ends the lock before the system is asked for the Pictures folder.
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

bool LibraryFolders::packageFoldersAreSafe(const QString &packageDir, QString *error)
{
    // Parents come before their subfolders because lstat() follows links in every part of a path
    // but the last: a linked "Photo" is caught only by its own check.
    for (const char *folder : {"Backup", "Photo", "Photo/Original", "Photo/Thumb", "Tag"}) {
        const QString path = packageDir + u'/' + QLatin1String(folder);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            // Absence is the one failure accepted. With any other, such as a denied access,
            // nothing is known about the folder and the package is refused.
            if (errno == ENOENT)
                continue;
        } else if (S_ISDIR(st.st_mode)) {
            continue;
        }
        if (error)
            *error = QCoreApplication::translate("LibraryFolders",
                                                 "the library's folder \"%1\" is not a plain folder inside it "
                                                 "(a symbolic link or another kind of file); the library is "
                                                 "left untouched")
                         .arg(QLatin1String(folder));
        return false;
    }
    return true;
}

QString LibraryFolders::identifierText(double identifier)
{
    // Below 9.0e15 a double holds every whole number exactly, so 42.0 becomes "42" without loss.
    // Fractions, larger values, infinities and NaN take the other way, where 17 significant digits
    // keep different finite values apart.
    if (std::isfinite(identifier) && identifier == std::floor(identifier) && std::fabs(identifier) < 9.0e15)
        return QString::number(static_cast<qint64>(identifier));
    return QString::number(identifier, 'g', 17);
}
