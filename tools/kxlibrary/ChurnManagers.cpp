/*
 * Loads the contacts, slideshow and sharing archives of a library folder into their shared
 * managers and later writes back only those whose content changed. A change is found by comparing
 * encodings: read() keeps the bytes each manager encodes to after loading, and writeChanged()
 * encodes again and compares. Classes have to be registered before read(), and read() has to run
 * before writeChanged(), as the kept bytes start out empty and everything would look changed.
 */
#include "ChurnManagers.h"

#include "ContactsArchive.h"
#include "ContactsManager.h"
#include "CorvaneManager.h"
#include "KeyedArchiver.h"
#include "LibraryArchive.h"
#include "PrivateArchiveFile.h"
#include "PropertyList.h"
#include "ReplaceFile.h"
#include "Slideshow.h"
#include "SlideshowManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A rename is lasting only once the folder holding the name is synced. This is best effort: a
// folder that cannot be opened is passed over silently.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void ChurnManagers::registerClasses()
{
    Slideshow::registerCodableClass();
    SlideshowManager::registerCodableClasses();
    ContactsManager::registerArchiveClass();
    CorvaneManager::registerArchiveClasses();
}

// The encoders run only when called, so making this object touches no manager. Contacts and
// sharing data get mode 0600, readable by the owner alone; slideshows get 0644.
ChurnManagers::ChurnManagers(const QString &dir)
    : m_dir(dir)
{
    m_archives.push_back({ContactsArchive::ArchiveFileName, [](QString *error) {
                              return platform::KeyedArchiver::archivedDataWithRootObject(
                                  ContactsManager::sharedInstance(), error);
                          },
                          0600u, {}});
    m_archives.push_back({SlideshowManager::ArchiveFileName,
                          [](QString *error) { return SlideshowManager::sharedManager().archivedData(error); }, 0644u,
                          {}});
    m_archives.push_back({CorvaneManager::ArchiveFileName, [](QString *error) {
                              return platform::KeyedArchiver::archivedDataWithRootObject(
                                  CorvaneManager::sharedInstance(), error);
                          },
                          0600u, {}});
}

QStringList ChurnManagers::read()
{
    QStringList problems;
    // The contacts merge into the one manager, the smart slideshows are taken over whole; the sharing manager
    // reads its own archive when it is made.
    const auto readFile = [&](const QString &filename, const std::function<bool(const QByteArray &, QString *)> &load) {
        const QString path = QDir(m_dir).absoluteFilePath(filename);
        // A missing file is not a problem: the library simply has none yet, and the manager stays
        // as it is.
        if (!QFileInfo::exists(path))
            return;
        QByteArray bytes;
        QString error;
        if (!platform::readWholeFile(path, bytes, &error) || !load(bytes, &error))
            problems << QStringLiteral("%1 cannot be read: %2").arg(filename, error);
    };
    readFile(ContactsArchive::ArchiveFileName, [](const QByteArray &bytes, QString *error) {
        const QVariant root = PrivateArchiveFile::decodeRoot(bytes, error);
        // Tells two failures apart: an archive that does not decode keeps the error from
        // decodeRoot(), while one that decodes to another kind of object needs a message of its
        // own.
        if (root.isValid() && !platform::objectFromVariant<ContactsManager>(root)) {
            *error = QStringLiteral("the archive holds no contacts");
            return false;
        }
        return root.isValid();
    });
    readFile(SlideshowManager::ArchiveFileName, [](const QByteArray &bytes, QString *error) {
        return SlideshowManager::sharedManager().loadFromData(bytes, error);
    });
    if (CorvaneManager::sharedManager().archiveLeftAsItIs())
        problems << QStringLiteral("%1 cannot be read").arg(CorvaneManager::ArchiveFileName);
    for (Archive &archive : m_archives) {
        if (QFileInfo::exists(QDir(m_dir).absoluteFilePath(PrivateArchiveFile::asideName(archive.filename))))
            problems << QStringLiteral("%1 was set aside as unreadable").arg(archive.filename);
        QString error;
        // Keeps the manager's own encoding and not the bytes of the file, which may have been laid
        // out differently by whoever wrote it; comparing with those could show a change where
        // there is none.
        archive.seen = archive.encode(&error);
    }
    return problems;
}

// Each archive is handled by itself, so a failure is noted and the next one still gets its turn.
// `seen` stays untouched on failure, which makes a later call try again.
QStringList ChurnManagers::writeChanged()
{
    QStringList problems;
    const QDir package(m_dir);
    for (Archive &archive : m_archives) {
        QString error;
        const QByteArray bytes = archive.encode(&error);
        if (bytes.isEmpty()) {
            problems << QStringLiteral("%1 cannot be encoded: %2").arg(archive.filename, error);
            continue;
        }
        if (bytes == archive.seen)
            continue;
        // The new file is completed inside the package's backup folder first, so the rename stays
        // within the package and swaps old for new in one step. A failed write leaves the current
        // archive in place.
        const QString staged
            = package.absoluteFilePath(QLatin1String(LibraryArchive::kBackupFolder) + QLatin1Char('/') + archive.filename);
        const QString target = package.absoluteFilePath(archive.filename);
        if (!replaceFileAtomically(staged, bytes, &error, archive.mode)) {
            problems << QStringLiteral("%1 cannot be written: %2").arg(archive.filename, error);
            continue;
        }
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
            problems << QStringLiteral("%1 cannot be moved into place: %2")
                            .arg(archive.filename, QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        syncFolder(package.absolutePath());
        // Moved forward only after the rename, so that `seen` stands for what is in place; a
        // second call without changes writes nothing.
        archive.seen = bytes;
    }
    return problems;
}
