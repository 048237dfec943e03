// The iPhoto map and the merge of iPhoto's images and rolls into the library.
#include "ObjectManager.h"

#include "AliasFile.h"
#include "IPhotoPhoto.h"
#include "IPhotoRoll.h"
#include "KXStringAdditions.h"
#include "UserDefaults.h"

namespace {

const QString kLibModDateKey = QStringLiteral("KXiPhotoLibModDate");

// A library photo for an iPhoto image: the image's fields, an alias to its picture and one to iPhoto's
// thumbnail.
PhotoPtr photoWithIPhotoPhoto(const IPhotoPhoto &image, double photoId)
{
    if (image.imagePath().isEmpty())
        return nullptr;
    PhotoPtr photo = Photo::create();
    photo->setPhotoId(photoId);
    photo->setGuid(image.guid());
    photo->setiPhotoId(image.photoId());
    photo->setCaption(image.caption());
    photo->setComment(image.comment());
    photo->setAspectRatio(float(image.aspectRatio().value_or(0.0)));
    photo->setRating(int(image.rating().value_or(0.0)));
    photo->setDate(image.date());
    photo->setModDate(image.modDate());
    photo->setMetaModDate(image.metaModDate());
    if (!AliasFile::write(photo->aliasImagePath(), image.imagePath()))
        return nullptr;
    if (!image.thumbPath().isEmpty())
        AliasFile::write(photo->aliasThumbPath(), image.thumbPath());
    photo->imageExists();
    return photo;
}

EventPtr eventWithIPhotoRoll(const IPhotoRoll &roll, const ObjectManager::PhotoList &photos)
{
    EventPtr event = Event::createWithName(roll.rollName());
    event->setiPhotoId(roll.rollId());
    event->setDate(roll.rollDate());
    event->addPhotos(photos);
    return event;
}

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
        PhotoPtr photo = photoWithIPhotoPhoto(image, nextObjectId());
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
        const PhotoList photos = photosForIPhotoPhotos(roll->photos());
        if (EventPtr event = eventForIPhotoRoll(*roll)) {
            PhotoList fresh;
            for (const PhotoPtr &photo : photos)
                if (!event->storedPhotos().contains(photo))
                    fresh.append(photo);
            event->addPhotos(fresh);
            continue;
        }
        EventPtr event = eventWithIPhotoRoll(*roll, photos);
        if (event->hasPhotos())
            addEventToLibrary(event);
    }
}
