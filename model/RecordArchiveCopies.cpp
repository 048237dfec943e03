// Copies of groups and events for a save that encodes the library on a worker (photos, boxes and tags share
// their fields with it instead): each copy holds exactly the fields its class writes into the library archive,
// taken on the main thread at one moment. Relations keep pointing at the library's own records; the archive refers to
// those by identifier only, and identifiers never change.
#include "Event.h"
#include "Group.h"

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
