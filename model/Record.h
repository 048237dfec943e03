#pragma once

#include "Codable.h"
#include "CountedSet.h"
#include "OrderedSet.h"

#include <QDateTime>
#include <QVariantList>

#include <memory>
#include <optional>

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

// What the library archive keeps of one record, in the block its record shares with the library's snapshots
// (see SharedFields): encoded as the record itself, under its class name, so a snapshot's archive is the same
// as the library's. Never decoded: the archive is read into records.
class RecordFields : public platform::Codable
{
public:
    virtual double objectId() const = 0;
    void initWithCoder(platform::KeyedUnarchiver &) override { }
};

using RecordFieldsPtr = std::shared_ptr<const RecordFields>;

namespace platform {
class KeyedUnarchiver;
}

// Archives written before this version hold the related records themselves instead of identifiers.
constexpr int ARCHIVE_VERSION_2 = 1621;

// Identifiers are whole numbers from 0 below this bound. A double counts exactly only up to 2^53, where adding
// one no longer changes it: a counter that starts below the bound could hand out as many identifiers again
// before it got there, which no library ever needs.
constexpr double kRecordIdentifierBound = 4503599627370496.0; // 2^52
// Whether an identifier read from an archive may stand as a record's identifier and name its files: finite,
// whole, not negative and below the bound. The library gives a record whose identifier is not one a new one.
bool isRecordIdentifier(double value);
// A record's own identifier as the archive stores it (-1 when absent, NaN when no number); the library checks
// it and renumbers the record when it is no identifier.
double decodeRecordIdentifierForKey(platform::KeyedUnarchiver &coder, const QString &key);
// A reference to another record as the archive stores it; -1 when absent or not a finite number. A reference
// that is no identifier still finds a record that the library renumbered from it.
double decodeRecordReferenceForKey(platform::KeyedUnarchiver &coder, const QString &key);
// Dates of archives before ARCHIVE_VERSION_2 are date objects; the distant past when absent.
QDateTime decodeOldLayoutDateForKey(platform::KeyedUnarchiver &coder, const QString &key);
// A number that may be nil, as the coding rules take it.
inline QVariant numberOrNil(const std::optional<double> &number)
{
    return number ? QVariant(*number) : QVariant();
}

// The identifiers of the records in the range's order, as archives store relations.
template<class Range> QVariantList objectIdsOf(const Range &records)
{
    QVariantList ids;
    for (const auto &record : records)
        if (record)
            ids.append(record->objectId());
    return ids;
}

// The records of class T among `records`, in order; records of other classes are dropped.
template<class T> QList<std::shared_ptr<T>> recordsOfClass(const QList<RecordPtr> &records)
{
    QList<std::shared_ptr<T>> typed;
    typed.reserve(records.size());
    for (const RecordPtr &record : records)
        if (auto member = std::dynamic_pointer_cast<T>(record))
            typed.append(std::move(member));
    return typed;
}

// Finds a record by identifier. The object manager registers itself as the shared lookup when it loads a
// library; tests register a fake. Integer and real identifiers of equal value name the same record.
class RecordLookup
{
public:
    virtual ~RecordLookup() = default;
    virtual RecordPtr objectForId(double objectId) const = 0;

    // The lookup registered for the process, or null; on a thread that set a lookup of its own, that one.
    // The caller keeps the registered object alive.
    static RecordLookup *shared();
    static void setShared(RecordLookup *lookup);
    // Sets a lookup for the calling thread alone (null: the process's again) and answers the one it replaces:
    // a lookup that lives only while some threads use it is never seen by another thread.
    static RecordLookup *setForThisThread(RecordLookup *lookup);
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
