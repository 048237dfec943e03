// The iPhoto map and the merge of iPhoto's images and rolls into the library.
#include "ObjectManager.h"

#include "AliasFile.h"
#include "IPhotoPhoto.h"
#include "IPhotoRoll.h"
#include "KXStringAdditions.h"
#include "UserDefaults.h"

namespace {

const QString kLibModDateKey = QStringLiteral("KXiPhotoLibModDate");

} // namespace

std::optional<PhotoPtr> ObjectManager::photoForIPhotoPhoto(const IPhotoPhoto &image) const
{
    const auto it = m_iPhotoMap.constFind(image.guid());
    if (it == m_iPhotoMap.cend())
        return std::nullopt;
    return it.value();
}

ObjectManager::PhotoList ObjectManager::photosForIPhotoPhotos(const QList<std::shared_ptr<IPhotoPhoto>> &images) const
{
    PhotoList photos;
    for (const auto &image : images)
        if (image)
            if (const auto entry = photoForIPhotoPhoto(*image); entry && *entry)
                photos.append(*entry);
    return photos;
}

PhotoPtr ObjectManager::mergeIPhotoPhoto(const IPhotoPhoto &image)
{
    const auto entry = photoForIPhotoPhoto(image);
    if (!entry) {
        PhotoPtr photo = Photo::photoWithIPhotoPhoto(image);
        if (!photo)
            return nullptr;
        addPhotoToLibrary(photo);
        return m_photos.containsObject(photo) ? photo : nullptr;
    }
    PhotoPtr photo = *entry;
    if (!photo)
        return nullptr; // deleted from the library: never brought back
    const QDateTime lastSynch
        = platform::UserDefaults::standardUserDefaults().objectForKey(kLibModDateKey).toDateTime();
    if (lastSynch.isValid() && image.modDate() > lastSynch) {
        const QString moved = resolveAlias(image.imagePath());
        if (!moved.isEmpty() && moved != photo->imagePath())
            AliasFile::write(photo->aliasImagePath(), moved); // atomic: a failure keeps the old alias
    }
    return photo;
}

void ObjectManager::moveAppropriateIPhotoPhotosToTrash(const QSet<QString> &guids)
{
    // An empty list means iPhoto's library could not be read, not that every picture left it: the whole
    // library would go to the trash.
    if (guids.isEmpty())
        return;
    PhotoList gone;
    for (const PhotoPtr &photo : m_photos)
        if (!guids.contains(photo->guid()))
            gone.append(photo);
    if (!gone.isEmpty())
        movePhotosToTrash(gone);
}

EventPtr ObjectManager::eventForIPhotoRoll(const IPhotoRoll &roll) const
{
    const auto id = roll.rollId();
    if (!id)
        return nullptr;
    for (const EventPtr &event : m_events)
        if (event && event->iPhotoId() && *event->iPhotoId() == *id)
            return event;
    return nullptr;
}

void ObjectManager::mergeIPhotoRolls(const QList<std::shared_ptr<IPhotoRoll>> &rolls)
{
    for (const auto &roll : rolls) {
        if (!roll)
            continue;
        if (EventPtr event = eventForIPhotoRoll(*roll)) {
            event->addPhotos(photosForIPhotoPhotos(roll->photos())); // photos already in it stay once
            continue;
        }
        EventPtr event = Event::eventWithIPhotoRoll(*roll);
        if (event->hasPhotos())
            addEventToLibrary(event);
    }
}
