/*
 * Answers two questions about the selection as a whole, each from a single call of
 * photosSelected().
 */
#include "KXShellHooks.h"

#include <Photo.h>

#include <algorithm>

bool KXShellHooks::allSelectedPhotosExist() const
{
    const QList<std::shared_ptr<Photo>> photos = photosSelected();
    // An empty list gives true; a null entry gives false.
    return std::all_of(photos.cbegin(), photos.cend(),
                       [](const std::shared_ptr<Photo> &photo) { return photo && photo->cachedImageExists(); });
}

bool KXShellHooks::allSelectedPhotosHaveSameRating() const
{
    const QList<std::shared_ptr<Photo>> photos = photosSelected();
    if (photos.isEmpty() || !photos.first())
        return true;
    // The first photo sets the rating to match: 3, 3, 4 gives false.
    const int first = photos.first()->rating();
    return std::all_of(photos.cbegin(), photos.cend(),
                       [first](const std::shared_ptr<Photo> &photo) { return photo && photo->rating() == first; });
}
