// Copies of the records for a save that encodes the library on a worker: each copy holds exactly the fields its
// class writes into the library archive (and those the library's fingerprint reads), taken on the main thread
// at one moment. Relations keep pointing at the library's own records; the archive refers to those by
// identifier only, and identifiers never change.
#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "Photo.h"
#include "Tag.h"

std::shared_ptr<Photo> Photo::archiveCopy() const
{
    std::shared_ptr<Photo> copy(new Photo);
    copy->m_photoId = m_photoId;
    copy->m_aspectRatio = m_aspectRatio;
    copy->m_caption = m_caption;
    copy->m_comment = m_comment;
    copy->m_date = m_date;
    copy->m_dateNumber = m_dateNumber;
    copy->m_faceDetected = m_faceDetected;
    copy->m_fileCRC = m_fileCRC;
    copy->m_guid = m_guid;
    copy->m_iPhotoId = m_iPhotoId;
    copy->m_metaModDate = m_metaModDate;
    copy->m_modDate = m_modDate;
    copy->m_rating = m_rating;
    copy->m_rotation = m_rotation.load();
    copy->m_rotatedDegrees = m_rotatedDegrees.load();
    copy->m_trash = m_trash;
    copy->m_interestingness = m_interestingness;
    copy->m_boxes = m_boxes;
    copy->m_event = m_event;
    copy->m_tags = m_tags;
    copy->m_dateUploaded = m_dateUploaded;
    copy->m_dateDetected = m_dateDetected;
    copy->m_lastKnownImageFileName = lastKnownImageFileName();
    return copy;
}

std::shared_ptr<Box> Box::archiveCopy() const
{
    std::shared_ptr<Box> copy(new Box);
    copy->m_boxId = m_boxId;
    copy->m_faceScaleRect = m_faceScaleRect;
    copy->m_trash = m_trash;
    copy->m_imageBeingCreated = m_imageBeingCreated;
    copy->m_photo = m_photo;
    copy->m_tag = m_tag;
    copy->m_dateCreated = m_dateCreated;
    copy->m_dateModified = m_dateModified;
    copy->m_dateUploaded = m_dateUploaded;
    return copy;
}

std::shared_ptr<Tag> Tag::archiveCopy() const
{
    // The editing copy holds every field the archive writes but these two.
    TagPtr copy = mutableCopy();
    copy->m_autoshare = m_autoshare;
    copy->m_addressBook = m_addressBook;
    return copy;
}

std::shared_ptr<Group> Group::archiveCopy() const
{
    std::shared_ptr<Group> copy(new Group);
    copy->m_groupId = m_groupId;
    copy->m_name = m_name;
    copy->m_tags = m_tags;
    return copy;
}

std::shared_ptr<Event> Event::archiveCopy() const
{
    std::shared_ptr<Event> copy(new Event);
    copy->m_date = m_date;
    copy->m_eventId = m_eventId;
    copy->m_iPhotoId = m_iPhotoId;
    copy->m_name = m_name;
    copy->m_color = m_color;
    copy->m_photos = m_photos;
    copy->m_keyPhoto = m_keyPhoto;
    return copy;
}
