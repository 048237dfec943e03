#pragma once

#include "Record.h"

#include <QHash>

#include <memory>
#include <vector>

class RecordIdentifierTable;

// The manager's records by identifier, which it owns. Identifiers are drawn from one counter, so nearly all
// are the whole numbers below it: those are kept by place, in pages made as records arrive, and the rest (none
// in a sound library) in a hash. An identifier finds the last record entered under it.
//
// Look-ups from several threads at once are safe while nothing changes the map.
class RecordMap final
{
public:
    RecordMap() = default;
    RecordMap(RecordMap &&other) noexcept { swap(other); }
    RecordMap &operator=(RecordMap &&other) noexcept
    {
        RecordMap(std::move(other)).swap(*this);
        return *this;
    }

    // The records the table finds, its places filled in shares on several threads. Throws std::bad_alloc.
    static RecordMap filledFrom(const RecordIdentifierTable &table);

    RecordPtr value(double identifier) const;
    void insert(double identifier, const RecordPtr &record);
    void remove(double identifier);
    void swap(RecordMap &other) noexcept;

    // The largest finite identifier held; -1 when there is none.
    double largestIdentifier() const;

    // Every record held once, those kept by place in the order of their identifiers first.
    template<class Visit> void forEach(Visit &&visit) const
    {
        for (const Page &page : m_pages)
            if (page)
                for (size_t i = 0; i < kPageSize; ++i)
                    if (page[i])
                        visit(page[i]);
        for (const RecordPtr &record : m_elsewhere)
            visit(record);
    }

private:
    static constexpr size_t kPageBits = 14;
    static constexpr size_t kPageSize = size_t(1) << kPageBits;
    using Page = std::unique_ptr<RecordPtr[]>;

    // The place of a whole identifier within the pages' reach, or false.
    bool placeOf(double identifier, size_t &place) const;
    // Takes the pages' reach up to the identifier's page when that stays within twice the records held:
    // a place is kept only for identifiers a counter could have reached.
    bool reachPlace(double identifier);

    std::vector<Page> m_pages; // null where no record has had its place yet
    size_t m_placed = 0; // records kept by place
    QHash<double, RecordPtr> m_elsewhere;
};
