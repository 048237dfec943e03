#pragma once

#include "PictureServices.h"

#include <QMetaType>

#include "BitmapImageRep.h"

// The picture services of the real library: our alias files, the pictures' EXIF dates, and the thumbnails
// and fast grid images of the object manager. Installed once at start-up (and by tools and tests).
class LibraryPictureServices : public PictureServices
{
public:
    QString resolveAlias(const QString &path) const override;
    bool isValidFileOrAlias(const QString &path) const override;
    bool isValidAlias(const QString &path) const override;
    bool writeAlias(const QString &aliasPath, const QString &target) const override;
    void generateThumbForPhoto(const std::shared_ptr<Photo> &photo) override;
    void removeFastPhotoGridThumbnail(double photoId) override;
    void setThumbnailCommitsAllowed(bool allowed) override;

    // Installs one instance for the process.
    static void install();
};

// A fast grid bitmap as a store's value object.
struct FastGridBitmap
{
    platform::BitmapImageRep rep;
};
Q_DECLARE_METATYPE(FastGridBitmap)
