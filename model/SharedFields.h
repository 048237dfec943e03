#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A record's fields in one block that every holder shares until the record writes it: a write first gives the
// record a block of its own whenever anyone else holds the current one, so what a holder took never changes
// under it. The library's save takes the blocks of every record on the main thread (a reference each, no copy)
// and encodes them on a worker while the main thread goes on changing the records.
//
// Only the record's own thread writes and shares; holders read theirs on any thread and let go on any thread.
// Holders keep strong references only (a weak one would not count as a holder).
//
// The library's long lists (its photos and boxes, see LibraryRecordSet) keep their members' blocks from one
// snapshot to the next. Such a list writes into each block it keeps the place it keeps it at, and a record that
// gives up a kept block for a copy of its own notes that place: at the next snapshot the list takes that
// member's block again, instead of walking every member.
template<class T> class SharedFields
{
public:
    static constexpr quint32 kNoPlace = ~quint32(0);

    SharedFields()
        : m_block(std::make_shared<Block>())
    { }
    // A copy shares the block; either side's first write then takes its own.
    SharedFields(const SharedFields &) = default;
    SharedFields &operator=(const SharedFields &) = default;

    const T &read() const { return m_block->fields; }
    T &write()
    {
        if (m_block.use_count() != 1) {
            const quint32 place = m_block->place.load(std::memory_order_relaxed);
            const quint32 writes = m_block->writes;
            m_block = std::make_shared<Block>(std::as_const(m_block->fields));
            m_block->writes = writes;
            if (place != kNoPlace)
                DetachedPlaces::shared().note(place);
        } else {
            // Pairs with the release of a holder that let go on another thread: its last reads come first.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        ++m_block->writes;
        return m_block->fields;
    }
    // How often the fields were written (wrapping): a reader that remembers it knows whether they changed
    // since, without holding the block. Read on the record's own thread.
    quint32 writeCount() const { return m_block->writes; }
    // The block as it is now, for a holder.
    std::shared_ptr<const T> share() const { return std::shared_ptr<const T>(m_block, &m_block->fields); }
    // The same for a list that keeps the block at this place until the record lets go of it.
    std::shared_ptr<const T> shareAt(quint32 place) const
    {
        if (m_block->place.load(std::memory_order_relaxed) != place)
            m_block->place.store(place, std::memory_order_relaxed);
        return share();
    }
    // Asks for the block's reference count ahead of share(), for walks over many records.
    void prefetch() const
    {
        // make_shared puts the counts just in front of the block.
        __builtin_prefetch(reinterpret_cast<const char *>(m_block.get()) - 2 * sizeof(int), 1);
    }

    // Hands the places noted since the last call to the list that keeps the blocks (and forgets them). False
    // when they may not all be the list's: another list took them last, or more were noted than are kept. The
    // list then takes every member's block again.
    static bool takeDetachedPlaces(const void *list, std::vector<quint32> &places)
    {
        return DetachedPlaces::shared().take(list, places);
    }

private:
    struct Block
    {
        Block() = default;
        explicit Block(const T &from)
            : fields(from)
        { }
        // Beside the counts, which a list that takes the block touches anyway. Not archived, and never read
        // on a holder's thread.
        mutable std::atomic<quint32> place {kNoPlace};
        quint32 writes = 0;
        T fields;
    };

    class DetachedPlaces
    {
    public:
        static DetachedPlaces &shared()
        {
            // Never destroyed: records still write while the library is torn down at the process's exit.
            static auto *places = new DetachedPlaces;
            return *places;
        }
        void note(quint32 place)
        {
            std::lock_guard lock(m_lock);
            if (m_places.size() < kMostKept)
                m_places.push_back(place);
            else
                m_overflowed = true;
        }
        bool take(const void *list, std::vector<quint32> &places)
        {
            std::lock_guard lock(m_lock);
            const bool complete = list == m_list && !m_overflowed;
            places.insert(places.end(), m_places.begin(), m_places.end());
            m_places.clear();
            if (m_places.capacity() > kMostKept / 64)
                m_places.shrink_to_fit();
            m_list = list;
            m_overflowed = false;
            return complete;
        }

    private:
        // 16 MB of places: past that, taking every block again is as quick.
        static constexpr size_t kMostKept = size_t(1) << 22;
        std::mutex m_lock;
        std::vector<quint32> m_places;
        const void *m_list = nullptr;
        bool m_overflowed = false;
    };

    std::shared_ptr<Block> m_block;
};
