#pragma once

#include "IPhotoPhoto.h"
#include "IPhotoRoll.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The image index shared by a library and its rolls.
struct IPhotoRoll::Images
{
    QHash<QString, IPhotoPhotoPtr> byKey;
};

// Reads iPhoto's "AlbumData.xml" once and indexes its images and rolls. It only reads; the file is outside
// input, so a value of the wrong type counts as missing, and a file that cannot be read as a property list
// gives an empty library (no photos, no rolls, no version) with errorString() telling why.
class IPhotoLibrary
{
public:
    // The file is refused above this size, and the indexes stop growing beyond these counts.
    static constexpr qint64 kMaxFileSize = qint64(1) << 30;
    static constexpr int kMaxImages = 2000000;
    static constexpr int kMaxRolls = 200000;

    explicit IPhotoLibrary(const QString &path);

    void parseLibrary();

    const QVariantMap &library() const { return m_root; }
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }

    QString applicationVersion() const;
    // Roll id -> roll; a later roll with the same id replaces an earlier one.
    const QMap<double, IPhotoRollPtr> &rolls() const { return m_rolls; }
    // Image key -> image (images only; movies are dropped).
    const QHash<QString, IPhotoPhotoPtr> &photos() const { return m_images->byKey; }
    // All images, ascending by date (ties by key, so the order is stable).
    QList<IPhotoPhotoPtr> sortedPhotos() const;
    IPhotoPhotoPtr iPhotoImageForId(const QString &key) const;

    // Where "AlbumData.xml" is: in the folder a setting names when it is set, else in the library folder
    // named by iPhoto's preferences file under homeDir ("RootDirectory"), else in "Pictures/iPhoto Library".
    static QString albumDataPath(const QString &homeDir, const QString &configuredLibraryFolder = {});

private:
    QVariantMap m_root;
    bool m_valid = false;
    QString m_error;
    std::shared_ptr<IPhotoRoll::Images> m_images;
    QMap<double, IPhotoRollPtr> m_rolls;
};
