#include "LibraryArchive.h"

#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "KXDataDictionary.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryFolders.h"
#include "MappedFile.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "PropertyList.h"
#include "ReplaceFile.h"
#include "Tag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LibraryArchive", text);
}

// The archive's root object: the one object manager. Reading it fills the shared manager instead of making
// a new one.
class ObjectManagerCoding : public platform::Codable
{
public:
    QString className() const override { return QStringLiteral("ObjectManager"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        ObjectManager::sharedManager().encodeWithCoder(coder);
    }
    void initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        ObjectManager::sharedManager().initWithCoder(coder);
    }
};

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString LibraryArchive::libraryFilePath(const QString &libraryDir)
{
    return QDir(libraryDir).absoluteFilePath(QLatin1String(kLibraryFilename));
}

void LibraryArchive::registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Photo::registerCodableClass();
        Box::registerCodableClass();
        Tag::registerCodableClass();
        Group::registerCodableClass();
        Event::registerCodableClass();
        KXDataDictionary::registerCodingClasses();
        platform::registerCodableClass<ObjectManagerCoding>(QStringLiteral("ObjectManager"));
    });
}

bool LibraryArchive::save(const QString &libraryDir, QString *error)
{
    registerClasses();
    if (!LibraryFolders::packageFoldersAreSafe(libraryDir, error))
        return false;
    const QString backup = QDir(libraryDir).absoluteFilePath(QLatin1String(kBackupFolder));
    if (!QDir().mkpath(backup)) {
        if (error)
            *error = tr("cannot make the folder %1").arg(backup);
        return false;
    }
    QString reason;
    const QByteArray bytes
        = platform::KeyedArchiver::archivedDataWithRootObject(std::make_shared<ObjectManagerCoding>(), &reason);
    if (bytes.isEmpty()) {
        if (error)
            *error = tr("the library could not be archived: %1").arg(reason);
        return false;
    }
    const QString staged = QDir(backup).absoluteFilePath(QLatin1String(kLibraryFilename));
    if (!replaceFileAtomically(staged, bytes, error))
        return false;
    const QString target = libraryFilePath(libraryDir);
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = tr("cannot move the library into place: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    syncFolder(libraryDir);
    return true;
}

LibraryArchive::LoadResult LibraryArchive::load(const QString &libraryDir, QString *error)
{
    registerClasses();
    if (!LibraryFolders::packageFoldersAreSafe(libraryDir, error))
        return LoadResult::Failed;
    const QString path = libraryFilePath(libraryDir);
    if (!QFileInfo::exists(path))
        return LoadResult::NoLibrary;
    platform::MappedFile file;
    QString reason;
    if (!file.open(path, &reason)) {
        if (error)
            *error = reason;
        return LoadResult::Failed;
    }
    platform::KeyedUnarchiver unarchiver(file);
    file.close(); // the unarchiver keeps what it needs; the text need not stay while records are made
    // Photos and boxes read only their own fields and name other records by identifier: the long lists of
    // them are made on several threads.
    unarchiver.setClassesDecodedInParallel({QStringLiteral("Photo"), QStringLiteral("Box")});
    const QVariant root = unarchiver.decodeObject(QLatin1String(platform::KeyedArchiver::kRootKey));
    if (unarchiver.hasError() || !platform::objectFromVariant<ObjectManagerCoding>(root)) {
        if (error)
            *error = unarchiver.hasError() ? unarchiver.errorString()
                                           : tr("%1 holds no library").arg(QFileInfo(path).fileName());
        ObjectManager::resetSharedManager(); // nothing half-read stays behind
        return LoadResult::Failed;
    }
    return LoadResult::Loaded;
}
