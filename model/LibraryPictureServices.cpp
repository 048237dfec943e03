/*
 * Forwards the picture calls of the model to the global alias functions, AliasFile and the shared
 * ObjectManager. It keeps no state of its own; install() must run before code that reaches these
 * calls through PictureServices.
 */
#include "LibraryPictureServices.h"

#include "AliasFile.h"
#include "Dates.h"
#include "ImageSource.h"
#include "KXStringAdditions.h"
#include "ObjectManager.h"
#include "Utilities.h"

QString LibraryPictureServices::resolveAlias(const QString &path) const
{
    // The leading :: picks the free function; without it the name would find this method and
    // recurse without end.
    return ::resolveAlias(path);
}

bool LibraryPictureServices::isValidFileOrAlias(const QString &path) const
{
    return ::isValidFileOrAlias(path);
}

bool LibraryPictureServices::isValidAlias(const QString &path) const
{
    return ::isValidAlias(path);
}

bool LibraryPictureServices::writeAlias(const QString &aliasPath, const QString &target) const
{
    return AliasFile::write(aliasPath, target);
}

void LibraryPictureServices::generateThumbForPhoto(const std::shared_ptr<Photo> &photo)
{
    ObjectManager::sharedManager().generateThumbForPhoto(photo);
}

void LibraryPictureServices::removeFastPhotoGridThumbnail(double photoId)
{
    ObjectManager::sharedManager().removeFastPhotoGridThumbnail(photoId);
}

void LibraryPictureServices::setThumbnailCommitsAllowed(bool allowed)
{
    ObjectManager &manager = ObjectManager::sharedManager();
    // Photo and box grid stores are switched together, so one call governs both.
    manager.setFastPhotoGridThumbnailsPersistentStoreCommitAllowed(allowed);
    manager.setFastBoxGridThumbnailsPersistentStoreCommitAllowed(allowed);
}

void LibraryPictureServices::install()
{
    // A static local lives until the process exits, so the pointer handed over stays valid; a
    // repeated call passes the same object.
    static LibraryPictureServices services;
    PictureServices::install(&services);
    Utilities::setBoxGeometry({&Box::iconScaleRectForFaceScaleRect, &Box::imagePathWithId});
}
