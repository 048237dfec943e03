/*
 * Builds the list of photos and the start index that a slideshow or movie works from, and reads
 * the stored slideshow setting once, at construction, so a later change of that setting does not
 * reach an existing request.
 */
#include "MovieRequest.h"

#include "MainGrids.h"

#include <Box.h>
#include <FullScreenNotifications.h>
#include <MUPhotoView.h>
#include <ObjectManager.h>
#include <UserDefaults.h>

namespace {

QList<PhotoPtr> photosOfItems(const MUPhotoView::Items &items)
{
    QList<PhotoPtr> photos;
    for (const RecordPtr &record : items) {
        PhotoPtr photo = std::dynamic_pointer_cast<Photo>(record);
        // A face cell gives way to its photo, which may be null; the check below drops that as
        // well as records that are neither kind. Cells showing a face of A, a face of B and A
        // itself give A, B.
        if (auto box = std::dynamic_pointer_cast<Box>(record))
            photo = box->photo();
        if (photo && !photos.contains(photo))
            photos.append(photo);
    }
    return photos;
}

} // namespace

MovieRequest::MovieRequest(QList<PhotoPtr> photos, int startIndex)
    : m_photos(std::move(photos))
    , m_startIndex(startIndex)
    , m_settingsIndex(int(
          platform::UserDefaults::standardUserDefaults().integerForKey(FullScreenNotifications::DefaultSlideshowKey)))
{ }

MovieRequest MovieRequest::ofGrid(const MainGrids *grids, std::optional<GridRole> grid)
{
    // A role without grids to look it up in also falls through to the whole library.
    if (grid && grids) {
        const MUPhotoView::Items selected = grids->selectedItems(*grid);
        return MovieRequest(photosOfItems(selected.isEmpty() ? grids->items(*grid) : selected));
    }
    const auto &all = ObjectManager::sharedManager().photos();
    return MovieRequest(QList<PhotoPtr>(all.begin(), all.end()));
}

QStringList MovieRequest::pictures() const
{
    QStringList pictures;
    for (const PhotoPtr &photo : m_photos)
        pictures << photo->imagePath();
    return pictures;
}
