/*
 * Answers look-ups from tagged addresses: a whole identifier below the table's size reads its
 * place, others go to the hashes. entryFor() yields the raw entry and recordOf() turns it into a
 * record pointer. An entry of 0 means no record; an ambiguous one also yields none but is counted
 * apart.
 */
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
    // One share ends where the next begins, so no place is left out. The clearing is needed
    // because new leaves the array uninitialised, and a leftover value would be read as an
    // address.
    const size_t shares = size >= (size_t(1) << 16) ? platform::parallelShares() : 1;
    platform::runShares(shares, [&](size_t share) {
        const size_t from = size * share / shares;
        std::fill(m_places.get() + from, m_places.get() + size * (share + 1) / shares, uintptr_t(0));
    });
}

uintptr_t RecordIdentifierTable::entryFor(double identifier) const
{
    // The range is tested before the cast, which is undefined for negative or too large values;
    // NaN fails the test and goes on to the hashes.
    if (identifier >= 0 && identifier < double(m_size) && double(size_t(identifier)) == identifier)
        return m_places[size_t(identifier)];
    const uintptr_t entry = m_elsewhere.value(identifier, 0);
    return entry || m_former.isEmpty() ? entry : m_former.value(identifier, 0);
}

RecordPtr RecordIdentifierTable::objectForId(double objectId) const
{
    const uintptr_t entry = entryFor(objectId);
    if (entry == kAmbiguous)
        m_ambiguousLookups.fetch_add(1, std::memory_order_relaxed);
    else if (!entry && objectId != -1)
        m_missedLookups.fetch_add(1, std::memory_order_relaxed);
    return recordOf(entry);
}

void RecordIdentifierTable::noteShared(double identifier, uintptr_t before, uintptr_t after)
{
    // One record may stand in two collections (a photo in the library and in the trash): not shared.
    if (recordOf(before) == recordOf(after))
        return;
    std::lock_guard lock(m_sharedLock);
    m_shared.push_back(identifier);
}

std::vector<double> RecordIdentifierTable::sharedIdentifiers() const
{
    std::lock_guard lock(m_sharedLock);
    std::vector<double> shared = m_shared;
    // Three different records entered in turn under 5 note it twice; sorting brings equal values
    // together for unique() to drop.
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    return shared;
}

void RecordIdentifierTable::markAmbiguous(double identifier)
{
    if (identifier >= 0 && identifier < double(m_size) && double(size_t(identifier)) == identifier)
        m_places[size_t(identifier)] = kAmbiguous;
    else
        m_former.insert(identifier, kAmbiguous);
}

RecordPtr RecordIdentifierTable::recordOf(uintptr_t entry)
{
    // The low three bits hold the kind, the rest the address: 0x1002 is a ABox at 0x1000.
    // kAmbiguous has only kind bits, so it leaves a null address and returns before the switch.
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
