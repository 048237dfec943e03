#pragma once

#include "Codable.h"
#include "CountedSet.h"
#include "OrderedSet.h"

#include <memory>

// The common base of the library records (photos, boxes, tags, groups, events, metadata). Every record has
// an identifier drawn from the object manager's one counter; records are equal when their identifiers are,
// whatever their class, and hash by the identifier as a 32-bit integer.
class Record : public platform::Codable
{
public:
    virtual double objectId() const = 0;
    // 0 for photos and groups, 1 for boxes, 2 for tags.
    virtual int objectType() const = 0;
};

using RecordPtr = std::shared_ptr<Record>;

// Finds a record by identifier. The object manager registers itself as the shared lookup when it loads a
// library; tests register a fake. Integer and real identifiers of equal value name the same record.
class RecordLookup
{
public:
    virtual ~RecordLookup() = default;
    virtual RecordPtr objectForId(double objectId) const = 0;

    // The lookup registered for the process, or null. The caller keeps the registered object alive.
    static RecordLookup *shared();
    static void setShared(RecordLookup *lookup);
};

// Sets of records compare members by identifier (see above).
namespace platform {

template<class T>
requires std::is_base_of_v<Record, T>
struct SetHash<std::shared_ptr<T>>
{
    size_t operator()(const std::shared_ptr<T> &record) const
    {
        if (!record)
            return 0;
        // The identifier as a 32-bit integer; identifiers a damaged archive made unrepresentable hash as 0.
        const double id = record->objectId();
        if (!(id > -9.2e18 && id < 9.2e18))
            return 0;
        return std::hash<qint64> {}(qint64(qint32(qint64(id))));
    }
};

template<class T>
requires std::is_base_of_v<Record, T>
struct SetEqual<std::shared_ptr<T>>
{
    bool operator()(const std::shared_ptr<T> &a, const std::shared_ptr<T> &b) const
    {
        if (!a || !b)
            return a == b;
        return a == b || a->objectId() == b->objectId();
    }
};

} // namespace platform

using RecordSet = platform::OrderedSet<RecordPtr>;
using RecordCountedSet = platform::CountedSet<RecordPtr>;
