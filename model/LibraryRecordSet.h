#pragma once

#include "OrderedSet.h"
#include "Parallel.h"
#include "RecordHashing.h"
#include "SharedFields.h"
#include "SnapshotList.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

// One of the library's long lists of records (its photos, its boxes): a set in insertion order that also keeps
// its members' shared fields (see SharedFields) from one snapshot of the library to the next, in chunks of
// kChunkPlaces slots that the snapshots share. A member that joins or leaves notes its slot, and so does a
// member that gives up a kept block for a copy of its own (a write): a snapshot then takes only those slots'
// blocks again and copies the list of chunks, instead of taking a reference to every member's block. Nothing
// is kept until the first snapshot (or prepareSnapshot), and everything is taken again after the set was
// replaced, emptied or renumbered.
//
// With KeepMembers, the chunks also hold the members themselves, so that a snapshot keeps them alive.
// Main thread (or the thread that has the library to itself); snapshots are read and let go on any thread.
template<class R, bool KeepMembers>
class LibraryRecordSet : public platform::OrderedSet<std::shared_ptr<R>, RecordHash, RecordEqual>
{
    using Base = platform::OrderedSet<std::shared_ptr<R>, RecordHash, RecordEqual>;

public:
    using value_type = std::shared_ptr<R>;
    using Fields = typename R::Fields;
    using Snapshot = SnapshotList<Fields>;
    static constexpr size_t kChunkPlaces = 4096;

    LibraryRecordSet() = default;
    // A copy keeps nothing: its first snapshot takes every member.
    LibraryRecordSet(const LibraryRecordSet &other)
        : Base(other)
    { }
    LibraryRecordSet &operator=(const LibraryRecordSet &other)
    {
        if (this != &other) {
            Base::operator=(other);
            m_kept.reset();
        }
        return *this;
    }

    bool addObject(const value_type &value)
    {
        const bool added = Base::addObject(value);
        if (added && m_kept)
            m_kept->note(this->slotCount() - 1, this->slotCount());
        return added;
    }
    bool removeObject(const value_type &value)
    {
        bool renumbered = false;
        const std::ptrdiff_t slot = Base::removeObjectAnsweringSlot(value, &renumbered);
        if (slot >= 0 && m_kept) {
            if (renumbered)
                m_kept.reset();
            else
                m_kept->note(size_t(slot), this->slotCount());
        }
        return slot >= 0;
    }
    void removeAllObjects()
    {
        Base::removeAllObjects();
        m_kept.reset();
    }
    void unionSet(const Base &other)
    {
        for (const value_type &value : other)
            addObject(value);
    }
    void minusSet(const Base &other)
    {
        for (const value_type &value : other)
            removeObject(value);
    }
    void intersectSet(const Base &other)
    {
        for (const value_type &value : this->allObjects())
            if (!other.containsObject(value))
                removeObject(value);
    }

    // Brings the kept chunks up to date with the members, taking every member's block when nothing is kept yet
    // (on several threads for a long list).
    void prepareSnapshot() const
    {
        if (!m_kept) {
            m_kept = std::make_unique<Kept>();
            takeEveryMember();
            return;
        }
        std::vector<quint32> written;
        if (!SharedFields<Fields>::takeDetachedPlaces(this, written) || m_kept->tooManyNoted()) {
            takeEveryMember();
            return;
        }
        for (const quint32 slot : m_kept->noted)
            retake(slot);
        for (const quint32 slot : written)
            retake(slot);
        m_kept->noted.clear();
    }
    // Lets go of the kept chunks (a library torn down: its records' writes need no copies of their fields).
    void forgetSnapshot() { m_kept.reset(); }
    // The members' fields as they are now, sharing the kept chunks.
    Snapshot snapshot() const
    {
        prepareSnapshot();
        std::vector<typename Snapshot::ChunkPtr> chunks(m_kept->chunks.begin(), m_kept->chunks.end());
        return Snapshot(std::move(chunks), this->count());
    }

private:
    using Chunk = typename Snapshot::Chunk;

    struct Kept
    {
        std::vector<std::shared_ptr<Chunk>> chunks;
        // Slots whose member joined or left since the chunks were last brought up to date; past a quarter of
        // the slots, taking every block again is as quick and needs no list.
        std::vector<quint32> noted;
        bool overflowed = false;

        void note(size_t slot, size_t slotCount)
        {
            if (overflowed)
                return;
            noted.push_back(quint32(slot));
            if (noted.size() > slotCount / 4 + 1024)
                overflow();
        }
        void overflow()
        {
            noted.clear();
            noted.shrink_to_fit();
            overflowed = true;
        }
        bool tooManyNoted() { return std::exchange(overflowed, false); }
    };

    void takeEveryMember() const
    {
        // Whatever was noted before this is in what is taken now.
        std::vector<quint32> ignored;
        SharedFields<Fields>::takeDetachedPlaces(this, ignored);
        m_kept->noted.clear();
        m_kept->overflowed = false;
        const size_t slotCount = this->slotCount();
        auto &chunks = m_kept->chunks;
        chunks.assign((slotCount + kChunkPlaces - 1) / kChunkPlaces, nullptr);
        const auto takeChunks = [&](size_t first, size_t end) {
            for (size_t i = first; i < end; ++i)
                chunks[i] = takeChunk(i);
        };
        const size_t shares = chunks.size() >= 16 ? std::min(platform::parallelShares(), chunks.size()) : 1;
        if (shares <= 1) {
            takeChunks(0, chunks.size());
            return;
        }
        std::atomic<size_t> next {0};
        platform::runShares(shares, [&](size_t) {
            for (size_t i; (i = next.fetch_add(1)) < chunks.size();)
                takeChunks(i, i + 1);
        });
    }

    std::shared_ptr<Chunk> takeChunk(size_t index) const
    {
        auto chunk = std::make_shared<Chunk>();
        const size_t first = index * kChunkPlaces;
        const size_t end = std::min(first + kChunkPlaces, this->slotCount());
        chunk->fields.resize(end - first);
        if constexpr (KeepMembers)
            chunk->records.resize(end - first);
        // The members lie scattered over the memory: their blocks' counts are asked for a few members ahead.
        constexpr size_t kAhead = 8;
        for (size_t slot = first; slot < std::min(end, first + kAhead); ++slot)
            if (const value_type *member = this->memberInSlot(slot))
                (*member)->archivedFields().prefetch();
        for (size_t slot = first; slot < end; ++slot) {
            if (slot + kAhead < end)
                if (const value_type *ahead = this->memberInSlot(slot + kAhead))
                    (*ahead)->archivedFields().prefetch();
            const value_type *member = this->memberInSlot(slot);
            if (!member)
                continue;
            chunk->fields[slot - first] = (*member)->archivedFields().shareAt(quint32(slot));
            if constexpr (KeepMembers)
                chunk->records[slot - first] = *member;
            ++chunk->count;
        }
        return chunk;
    }

    // The slot's member as it is now (or none) into its chunk: a chunk that a snapshot holds is copied first.
    void retake(size_t slot) const
    {
        auto &chunks = m_kept->chunks;
        const size_t index = slot / kChunkPlaces;
        if (slot >= this->slotCount())
            return; // taken by a later renumbering, or a place of a record of another set
        while (chunks.size() <= index)
            chunks.push_back(std::make_shared<Chunk>());
        std::shared_ptr<Chunk> &chunk = chunks[index];
        if (chunk.use_count() != 1)
            chunk = std::make_shared<Chunk>(std::as_const(*chunk));
        else
            std::atomic_thread_fence(std::memory_order_acquire); // after the last reads of a snapshot let go
        const size_t place = slot - index * kChunkPlaces;
        if (chunk->fields.size() <= place) {
            chunk->fields.resize(place + 1);
            if constexpr (KeepMembers)
                chunk->records.resize(place + 1);
        }
        const value_type *member = this->memberInSlot(slot);
        auto &fields = chunk->fields[place];
        chunk->count += (member ? 1 : 0) - (fields ? 1 : 0);
        fields = member ? (*member)->archivedFields().shareAt(quint32(slot)) : nullptr;
        if constexpr (KeepMembers)
            chunk->records[place] = member ? *member : nullptr;
    }

    mutable std::unique_ptr<Kept> m_kept;
};
