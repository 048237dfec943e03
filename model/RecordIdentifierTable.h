#pragma once

#include "Record.h"

#include <QHash>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class Box;
class Event;
class Group;
class Photo;
class Tag;

// The records of a library by identifier, for linking them once a library is read. Identifiers are drawn
// from one counter, so they are nearly all the whole numbers below it: those are found by place in a table,
// and the rest (none in a sound library) in a hash. Entries point at the pointers the library's collections
// hold, which must stay where they are while the table is used.
//
// Entering whole identifiers below the table's size from several threads at once is safe as long as no two
// threads enter the same identifier; everything else, and every look-up, happens once entering is done.
class RecordIdentifierTable final : public RecordLookup
{
public:
    explicit RecordIdentifierTable(size_t size);

    // Answers false when the identifier has no place in the table; the caller then enters it with
    // enterElsewhere() (in order, on one thread). A record entered under an identifier that already finds
    // another record takes its place, and the identifier is noted as shared (see sharedIdentifiers()).
    template<class T> bool enterInPlace(double identifier, const std::shared_ptr<T> *record)
    {
        if (!(identifier >= 0 && identifier < double(m_size)) || double(size_t(identifier)) != identifier)
            return false;
        // Two threads may enter one identifier only when a library holds two records of it, which the
        // exchange then tells.
        const uintptr_t before = std::atomic_ref<uintptr_t>(m_places[size_t(identifier)])
                                     .exchange(tagged(record), std::memory_order_relaxed);
        if (before)
            noteShared(identifier, before, tagged(record));
        return true;
    }
    template<class T> void enterElsewhere(double identifier, const std::shared_ptr<T> *record)
    {
        if (enterInPlace(identifier, record))
            return;
        uintptr_t &entry = m_elsewhere[identifier];
        if (entry)
            noteShared(identifier, entry, tagged(record));
        entry = tagged(record);
    }

    // The identifiers under which two different records were entered, each once, in ascending order.
    std::vector<double> sharedIdentifiers() const;

    // After a library's records were renumbered: a reference to an identifier a renumbered record had finds
    // it under that identifier too (an identifier no record holds now, which the manager's map never holds),
    // and one to an identifier two records shared finds nothing and is counted.
    template<class T> void enterFormerIdentifier(double identifier, const std::shared_ptr<T> *record)
    {
        m_former.insert(identifier, tagged(record));
    }
    void markAmbiguous(double identifier);
    // The look-ups that found an identifier marked ambiguous.
    qint64 ambiguousLookups() const { return m_ambiguousLookups.load(std::memory_order_relaxed); }
    // The look-ups of an identifier (other than -1, which names none) that no record holds: references dropped.
    qint64 missedLookups() const { return m_missedLookups.load(std::memory_order_relaxed); }

    // Whether the identifier finds this very record (once entering is done).
    template<class T> bool holds(double identifier, const std::shared_ptr<T> *record) const
    {
        return entryFor(identifier) == tagged(record);
    }

    RecordPtr objectForId(double objectId) const override;

    // What the table holds, for the manager's own map (once entering is done): the record at each place below
    // placeCount() (null where there is none), and every record kept elsewhere with its identifier.
    size_t placeCount() const { return m_size; }
    RecordPtr objectInPlace(size_t place) const { return recordOf(m_places[place]); }
    template<class Visit> void forEachElsewhere(Visit &&visit) const
    {
        for (auto it = m_elsewhere.cbegin(); it != m_elsewhere.cend(); ++it)
            visit(it.key(), recordOf(it.value()));
    }

private:
    enum Kind : uintptr_t { AnyRecord, APhoto, ABox, ATag, AGroup, AnEvent };
    static constexpr uintptr_t kKindBits = 7;
    static constexpr uintptr_t kAmbiguous = kKindBits; // no record, of no kind

    template<class T> static uintptr_t tagged(const std::shared_ptr<T> *record)
    {
        static_assert(alignof(std::shared_ptr<T>) > kKindBits);
        return reinterpret_cast<uintptr_t>(record) | kindOf<T>();
    }
    template<class T> static constexpr Kind kindOf()
    {
        if constexpr (std::is_same_v<T, Photo>)
            return APhoto;
        else if constexpr (std::is_same_v<T, Box>)
            return ABox;
        else if constexpr (std::is_same_v<T, Tag>)
            return ATag;
        else if constexpr (std::is_same_v<T, Group>)
            return AGroup;
        else if constexpr (std::is_same_v<T, Event>)
            return AnEvent;
        else
            return AnyRecord;
    }
    static RecordPtr recordOf(uintptr_t entry);
    uintptr_t entryFor(double identifier) const;
    void noteShared(double identifier, uintptr_t before, uintptr_t after);

    size_t m_size;
    std::unique_ptr<uintptr_t[]>
        m_places; // cleared in shares: a large table's fresh pages are touched on several threads
    QHash<double, uintptr_t> m_elsewhere;
    QHash<double, uintptr_t> m_former; // and ambiguous identifiers without a place
    mutable std::mutex m_sharedLock;
    std::vector<double> m_shared; // under m_sharedLock
    mutable std::atomic<qint64> m_ambiguousLookups {0};
    mutable std::atomic<qint64> m_missedLookups {0};
};
