#include "ImportThumbnails.h"

#include <ObjectManager.h>
#include <Photo.h>

void ImportThumbnails::prepare(const std::shared_ptr<Photo> &photo, const QImage &decoded)
{
    if (!photo)
        return;
    ObjectManager::sharedManager().generateThumbForPhoto(photo, decoded);
    std::lock_guard<std::mutex> lock(m_lock);
    m_prepared.insert(photo->objectId());
}

void ImportThumbnails::discard(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_prepared.remove(photo->objectId()))
            return;
    }
    removeFastPhotoGridThumbnail(photo->objectId());
}

void ImportThumbnails::generateThumbForPhoto(const std::shared_ptr<Photo> &photo)
{
    if (photo) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_prepared.remove(photo->objectId()))
            return;
    }
    LibraryPictureServices::generateThumbForPhoto(photo);
}

void ImportThumbnails::install()
{
    LibraryPictureServices::install();
    static ImportThumbnails services;
    PictureServices::install(&services);
}

ImportThumbnails *ImportThumbnails::installed()
{
    return dynamic_cast<ImportThumbnails *>(&PictureServices::current());
}
