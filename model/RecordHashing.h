#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>

// Hashing and equality of record pointers by identifier for the sets that records hold of each other.
// platform::SetHash has the same rule for records, but it needs the record class complete where the set is
// declared; photos and tags hold sets of each other, so their headers can only name each other's class.
// These functors look at the record only when called.
struct RecordHash
{
    template<class T> size_t operator()(const std::shared_ptr<T> &record) const
    {
        if (!record)
            return 0;
        const double identifier = record->objectId();
        // Identifiers are whole numbers, of any size a damaged library may hold; anything else (no identifier
        // yet) hashes alike.
        if (!(identifier > -9.2e18 && identifier < 9.2e18))
            return 0;
        return std::hash<qint64> {}(qint64(identifier));
    }
};

struct RecordEqual
{
    template<class T> bool operator()(const std::shared_ptr<T> &a, const std::shared_ptr<T> &b) const
    {
        if (!a || !b)
            return a == b;
        return a == b || a->objectId() == b->objectId();
    }
};
