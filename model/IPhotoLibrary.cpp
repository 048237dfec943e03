/*
 * Loads an iPhoto album file into an index of images by key and a map of rolls by identifier, and
 * works out where that file lies. The constructor reads the property list, and parseLibrary then
 * fills the images first and the rolls after them. Rolls share the image index and look their
 * photos up in it on demand. When loading fails, both indexes stay empty and the error text is
 * set.
 */
#include "IPhotoLibrary.h"

#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("IPhotoLibrary", text);
}

// An image key is decimal digits; anything else names no image iPhoto wrote.
std::optional<double> keyNumber(const QString &key)
{
    bool ok = false;
    const double value = key.toDouble(&ok);
    // The number conversion alone would also take text such as "1e5" or "-3", so the length and
    // each character are checked as well.
    if (!ok || key.isEmpty() || key.size() > 20)
        return std::nullopt;
    for (QChar c : key)
        if (!c.isDigit())
            return std::nullopt;
    return value;
}

} // namespace

// The image index exists before anything can fail, so the accessors can use it without a check
// even after a failed load.
IPhotoLibrary::IPhotoLibrary(const QString &path)
    : m_images(std::make_shared<IPhotoRoll::Images>())
{
    QString error;
    const QVariant root = platform::PropertyList::readFile(path, &error, nullptr, {256, kMaxFileSize});
    // The reader may succeed on a property list whose root is, say, an array; then there is no
    // error text and the general message is used.
    if (root.typeId() != QMetaType::QVariantMap) {
        m_error = error.isEmpty() ? tr("%1 is not an iPhoto album file").arg(path) : error;
        return;
    }
    m_root = root.toMap();
    // Set before parsing, because parseLibrary takes it back when the file lists too many entries.
    m_valid = true;
    parseLibrary();
}

void IPhotoLibrary::parseLibrary()
{
    // Emptied in place and not replaced, since rolls handed out earlier hold the same index.
    m_images->byKey.clear();
    m_rolls.clear();
    const QVariantMap images = m_root.value(QStringLiteral("Master Image List")).toMap();
    const QVariantList rolls = m_root.value(QStringLiteral("List of Rolls")).toList();
    if (images.size() > kMaxImages || rolls.size() > kMaxRolls) {
        // A partial index would look like pictures removed from iPhoto: refuse the whole file.
        m_error = tr("the iPhoto album file lists more entries than it can hold");
        m_valid = false;
        // Dropping the root also leaves applicationVersion() empty, in line with an unreadable
        // file.
        m_root.clear();
        return;
    }
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        const auto id = keyNumber(it.key());
        if (!id || it.value().typeId() != QMetaType::QVariantMap)
            continue;
        // The photo carries the number while the index keeps the text key, so "7" and "007" would
        // be two entries with the same photoId.
        auto photo = std::make_shared<IPhotoPhoto>(it.value().toMap(), *id);
        if (photo->mediaType() == QLatin1String("Image"))
            m_images->byKey.insert(it.key(), photo);
    }
    for (const QVariant &value : rolls) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        auto roll = std::make_shared<IPhotoRoll>(m_images, value.toMap());
        if (const auto id = roll->rollId())
            m_rolls.insert(*id, roll); // a roll without an identifier cannot be indexed
    }
}

QString IPhotoLibrary::applicationVersion() const
{
    return IPhotoPhoto::string(m_root, QStringLiteral("Application Version"));
}

QList<IPhotoPhotoPtr> IPhotoLibrary::sortedPhotos() const
{
    // The hash gives its values in no fixed order, so photos of the same date need the identifier
    // to settle their places.
    QList<IPhotoPhotoPtr> list = m_images->byKey.values();
    std::sort(list.begin(), list.end(), [](const IPhotoPhotoPtr &a, const IPhotoPhotoPtr &b) {
        const int order = a->compareByDate(*b);
        return order != 0 ? order < 0 : a->photoId() < b->photoId();
    });
    return list;
}

IPhotoPhotoPtr IPhotoLibrary::iPhotoImageForId(const QString &key) const
{
    // An unknown key gives a null pointer.
    return m_images->byKey.value(key);
}

QString IPhotoLibrary::albumDataPath(const QString &homeDir, const QString &configuredLibraryFolder)
{
    const QString fileName = QStringLiteral("AlbumData.xml");
    // A configured folder wins without a look at the disk, and a relative one is resolved against
    // the current directory.
    if (!configuredLibraryFolder.isEmpty())
        return QDir(configuredLibraryFolder).absoluteFilePath(fileName);
    const QString preferences
        = QDir(homeDir).absoluteFilePath(QStringLiteral("Library/Preferences/com.apple.iPhoto.plist"));
    if (QFileInfo(preferences).isFile()) {
        // Anything but a map turns into an empty one here, so unreadable preferences lead to the
        // default folder below.
        const QVariantMap map = platform::PropertyList::readFile(preferences, nullptr, nullptr, {64, 1 << 24}).toMap();
        QString root = IPhotoPhoto::string(map, QStringLiteral("RootDirectory"));
        // With the home at /home/u, "~/Pics" becomes "/home/u/Pics". A form such as "~other/Pics"
        // is left as it is and then fails the absolute path test.
        if (root == QLatin1String("~") || root.startsWith(QLatin1String("~/")))
            root = QDir(homeDir).absolutePath() + root.mid(1); // iPhoto writes it with the home as "~"
        if (!root.isEmpty() && QDir::isAbsolutePath(root) && !root.contains(QChar(0)))
            return QDir(QDir::cleanPath(root)).absoluteFilePath(fileName);
    }
    return QDir(homeDir).absoluteFilePath(QStringLiteral("Pictures/iPhoto Library/") + fileName);
}
