#pragma once

#include <atomic>
#include <memory>
#include <utility>

// A record's fields in one block that every holder shares until the record writes it: a write first gives the
// record a block of its own whenever anyone else holds the current one, so what a holder took never changes
// under it. The library's save takes the blocks of every record on the main thread (a reference each, no copy)
// and encodes them on a worker while the main thread goes on changing the records.
//
// Only the record's own thread writes and shares; holders read theirs on any thread and let go on any thread.
// Holders keep strong references only (a weak one would not count as a holder).
template<class T> class SharedFields
{
public:
    SharedFields()
        : m_fields(std::make_shared<T>())
    { }
    // A copy shares the block; either side's first write then takes its own.
    SharedFields(const SharedFields &) = default;
    SharedFields &operator=(const SharedFields &) = default;

    const T &read() const { return *m_fields; }
    T &write()
    {
        if (m_fields.use_count() != 1)
            m_fields = std::make_shared<T>(std::as_const(*m_fields));
        else
            // Pairs with the release of a holder that let go on another thread: its last reads come first.
            std::atomic_thread_fence(std::memory_order_acquire);
        return *m_fields;
    }
    // The block as it is now, for a holder.
    std::shared_ptr<const T> share() const { return m_fields; }
    // Asks for the block's reference count ahead of share(), for walks over many records.
    void prefetch() const
    {
        // make_shared puts the counts just in front of the block.
        __builtin_prefetch(reinterpret_cast<const char *>(m_fields.get()) - 2 * sizeof(int), 1);
    }

private:
    std::shared_ptr<T> m_fields;
};
