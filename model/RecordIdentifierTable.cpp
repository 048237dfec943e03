#include "RecordIdentifierTable.h"

#include "Box.h"
#include "Event.h"
#include "Group.h"
#include "Parallel.h"
#include "Photo.h"
#include "Tag.h"

#include <algorithm>

RecordIdentifierTable::RecordIdentifierTable(size_t size)
    : m_size(size)
    , m_places(new uintptr_t[size])
{
    const size_t shares = size >= (size_t(1) << 16) ? platform::parallelShares() : 1;
    platform::runShares(shares, [&](size_t share) {
        const size_t from = size * share / shares;
        std::fill(m_places.get() + from, m_places.get() + size * (share + 1) / shares, uintptr_t(0));
    });
}

uintptr_t RecordIdentifierTable::entryFor(double identifier) const
{
    if (identifier >= 0 && identifier < double(m_size) && double(size_t(identifier)) == identifier)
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
