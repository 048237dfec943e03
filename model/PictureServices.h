#pragma once

#include "ModelServices.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>

class Photo;

// The file and image services the records use for the user's pictures: alias files, the picture's date,
// thumbnails and the photo-grid store. The default works on plain files (an alias is a symbolic link) and
// makes no thumbnails; the program installs the full services at start-up
// (ModelServices::installProductionServices), and tests install fakes so that no picture needs to be read.
class PictureServices
{
public:
    virtual ~PictureServices() = default;

    // The file the alias at `path` points to; the path itself when it is no alias or cannot be resolved.
    virtual QString resolveAlias(const QString &path) const;
    // Whether `path` is a readable file, or an alias to one.
    virtual bool isValidFileOrAlias(const QString &path) const;
    // Whether `path` is an alias (as writeAlias writes them) to a readable file: a photo's picture is there
    // only then. The plain-file services take any readable file.
    virtual bool isValidAlias(const QString &path) const { return isValidFileOrAlias(path); }
    // Replaces whatever is at `aliasPath` by an alias to `target`, atomically; false when it failed.
    virtual bool writeAlias(const QString &aliasPath, const QString &target) const;

    // Makes the photo's thumbnail file and fast grid image.
    virtual void generateThumbForPhoto(const std::shared_ptr<Photo> &photo) { (void)photo; }
    // Forgets the photo's fast grid image.
    virtual void removeFastPhotoGridThumbnail(double photoId) { (void)photoId; }
    // Bars (false) or allows (true) commits of both grid stores; allowing writes what is pending.
    virtual void setThumbnailCommitsAllowed(bool allowed) { (void)allowed; }

    static PictureServices &current()
    {
        PictureServices *services = installed().load();
        if (!services)
            ModelServices::reportMissingService(
                "the library picture services (ModelServices::installProductionServices)");
        return services ? *services : fallback();
    }
    // Not owned; nullptr goes back to the plain-file services.
    static void install(PictureServices *services) { installed() = services; }

private:
    static std::atomic<PictureServices *> &installed()
    {
        static std::atomic<PictureServices *> services {nullptr};
        return services;
    }
    static PictureServices &fallback()
    {
        static PictureServices services;
        return services;
    }
};
