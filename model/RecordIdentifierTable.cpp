#include "RecordIdentifierTable.h"

#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "Photo.h"
#include "Tag.h"

RecordIdentifierTable::RecordIdentifierTable(size_t size)
    : m_places(size, 0)
{ }

RecordPtr RecordIdentifierTable::objectForId(double objectId) const
{
    if (objectId >= 0 && objectId < double(m_places.size()) && double(size_t(objectId)) == objectId)
        return recordOf(m_places[size_t(objectId)]);
    return recordOf(m_elsewhere.value(objectId, 0));
}

RecordPtr RecordIdentifierTable::recordOf(uintptr_t entry)
{
    const void *pointer = reinterpret_cast<const void *>(entry & ~kKindBits);
    if (!pointer)
        return nullptr;
    switch (Kind(entry & kKindBits)) {
    case APhoto:
        return *static_cast<const std::shared_ptr<Photo> *>(pointer);
    case ABox:
        return *static_cast<const std::shared_ptr<Box> *>(pointer);
    case ATag:
        return *static_cast<const std::shared_ptr<Tag> *>(pointer);
    case AGroup:
        return *static_cast<const std::shared_ptr<Group> *>(pointer);
    case AnEvent:
        return *static_cast<const std::shared_ptr<Event> *>(pointer);
    case AnyRecord:
        break;
    }
    return *static_cast<const RecordPtr *>(pointer);
}
