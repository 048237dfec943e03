#include "RecordIdentifierTable.h"

#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "Photo.h"
#include "Tag.h"

RecordIdentifierTable::RecordIdentifierTable(size_t size)
    : m_places(size, 0)
{ }

uintptr_t RecordIdentifierTable::entryFor(double identifier) const
{
    if (identifier >= 0 && identifier < double(m_places.size()) && double(size_t(identifier)) == identifier)
        return m_places[size_t(identifier)];
    return m_elsewhere.value(identifier, 0);
}

RecordPtr RecordIdentifierTable::objectForId(double objectId) const
{
    return recordOf(entryFor(objectId));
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
