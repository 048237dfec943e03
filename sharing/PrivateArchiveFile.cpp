/*
 * Saves an object archive as a file in the library folder and loads it again, keeping a file that
 * cannot be read instead of losing it. Saving writes a staged copy in the backup folder and then
 * renames it over the target. Loading reads and decodes the file, and on failure moves it aside
 * under another name. keepUnreadableAside does the same move for a reason the caller supplies, and
 * also logs it and shows an alert.
 */
#include "PrivateArchiveFile.h"

#include "KeptCopy.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryArchive.h"
#include "LibraryFolders.h"
#include "MainThread.h"
#include "PropertyList.h"
#include "ReplaceFile.h"
#include "SharingShellHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PrivateArchiveFile", text);
}

} // namespace

QString PrivateArchiveFile::pathInLibrary(const QString &fileName)
{
    return QDir(LibraryFolders::libraryDir()).absoluteFilePath(fileName);
}

bool PrivateArchiveFile::save(const std::shared_ptr<platform::Codable> &manager, const QString &fileName,
                              QString *error)
{
    const QString libraryDir = LibraryFolders::libraryDir();
    // Comes first so that a refusal ends the save before a folder or file is made; the check
    // receives the error pointer for its reason.
    if (!LibraryFolders::packageFoldersAreSafe(libraryDir, error))
        return false;
    const QString backup = QDir(libraryDir).absoluteFilePath(QLatin1String(LibraryArchive::kBackupFolder));
    if (!QDir().mkpath(backup)) {
        if (error)
            *error = tr("cannot make the folder %1").arg(backup);
        return false;
    }
    QString reason;
    const QByteArray bytes = platform::KeyedArchiver::archivedDataWithRootObject(manager, &reason);
    // Archiving finishes before the first file write, so an object that cannot be archived leaves
    // the saved file as it was.
    if (bytes.isEmpty()) {
        if (error)
            *error = tr("%1 could not be archived: %2").arg(fileName, reason);
        return false;
    }
    // The new bytes are written in full here, readable and writable by the owner alone (0600),
    // before the target is touched.
    const QString staged = QDir(backup).absoluteFilePath(fileName);
    if (!replaceFileAtomically(staged, bytes, error, 0600))
        return false;
    const QString target = pathInLibrary(fileName);
    // rename() replaces an existing target in one step, so a reader finds either the old file or
    // the complete new one. It works only within one file system, which is why the staging folder
    // is derived from the library folder.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = tr("cannot move %1 into place: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// Returns the root object, or an invalid QVariant with the reason set. The reason is left
// untouched on success, because load takes a non-empty reason as failure. A decoder error takes
// precedence over a missing root.
QVariant PrivateArchiveFile::decodeRoot(const QByteArray &bytes, QString *reason)
{
    platform::KeyedUnarchiver unarchiver(bytes);
    const QVariant decoded = unarchiver.decodeObject(QLatin1String(platform::KeyedArchiver::kRootKey));
    QString why;
    if (unarchiver.hasError())
        why = unarchiver.errorString();
    else if (!decoded.isValid())
        why = tr("the file holds no root object");
    if (why.isEmpty())
        return decoded;
    if (reason)
        *reason = why;
    return {};
}

PrivateArchiveFile::LoadResult PrivateArchiveFile::load(const QString &fileName, QVariant *root, QString *error,
                                                        QString *keptName)
{
    const QString path = pathInLibrary(fileName);
    // A missing file is a normal result of its own: nothing is moved and no output is written.
    if (!QFileInfo::exists(path))
        return LoadResult::NoFile;
    QByteArray bytes;
    QString reason;
    QVariant decoded;
    if (platform::readWholeFile(path, bytes, &reason))
        decoded = decodeRoot(bytes, &reason);
    if (!reason.isEmpty()) {
        // Moved away at once, so that a later save under the same name cannot overwrite the data
        // that could not be read.
        const QString kept = setAside(fileName);
        if (error)
            *error = keptText(fileName, reason, kept);
        if (keptName)
            *keptName = kept;
        return LoadResult::Failed;
    }
    if (root)
        *root = decoded;
    return LoadResult::Loaded;
}

QString PrivateArchiveFile::asideName(const QString &fileName)
{
    return fileName + QStringLiteral(".unreadable");
}

QString PrivateArchiveFile::setAside(const QString &fileName)
{
    // The name is taken from the path moveAside returns, not rebuilt from asideName, so messages
    // give the name really used. An empty result means the file was not moved.
    const QString kept = KeptCopy::moveAside(pathInLibrary(fileName), pathInLibrary(asideName(fileName)));
    return kept.isEmpty() ? QString() : QFileInfo(kept).fileName();
}

QString PrivateArchiveFile::keptText(const QString &fileName, const QString &reason, const QString &keptName)
{
    // The arguments go in together, so a percent sign in the reason or file name is not taken for
    // a place to fill.
    return keptName.isEmpty() ? tr("%1 could not be read (%2); it could not be kept aside").arg(fileName, reason)
                              : tr("%1 could not be read (%2); it was kept as %3").arg(fileName, reason, keptName);
}

bool PrivateArchiveFile::keepUnreadableAside(const QString &fileName, const QString &reason, const QString &whatNow)
{
    const QString kept = setAside(fileName);
    // When the move fails, nothing is logged or shown here; false leaves that to the caller.
    if (kept.isEmpty())
        return false;
    reportKeptAside(fileName, kept, keptText(fileName, reason, kept), whatNow);
    return true;
}

void PrivateArchiveFile::reportKeptAside(const QString &fileName, const QString &keptName, const QString &reason,
                                         const QString &whatNow)
{
    // The log gets the full reason, while the alert text below leaves it out. Passing it through
    // "%s" keeps percent signs in it from being read as format codes.
    qWarning("Corvane: %s", qPrintable(reason));
    // One line of the alert bar, short enough for the narrowest window.
    const QString text = keptName.isEmpty()
        ? tr("%1 was unreadable and is left as it is. %2").arg(fileName, whatNow)
        : tr("%1 was unreadable and is kept as %2. %3").arg(fileName, keptName, whatNow);
    // On the next turn: the window's alert bar is ready by then, and the caller may hold a lock.
    platform::MainThread::performOnNextTurn([text] {
        SharingShellHooks::current().showAlertWithType(SharingShellHooks::SharingNotice,
                                                       {{SharingShellHooks::MessageKey, text}});
    });
}
