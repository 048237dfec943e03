#pragma once

#include "Record.h"

#include <QList>

#include <memory>
#include <vector>

// The shared fields of one of the library's long lists (its photos or its boxes) as a snapshot took them, in
// the list's order: chunks of a few thousand places each, shared with the list that keeps them (see
// LibraryRecordSet) and with other snapshots. Nothing in a chunk a snapshot holds ever changes: the list gives
// itself a copy of a chunk before it changes one that anyone else holds.
template<class Fields> class SnapshotList
{
public:
    using FieldsPtr = std::shared_ptr<const Fields>;
    struct Chunk
    {
        // By place in the list; null where the list has no member.
        std::vector<FieldsPtr> fields;
        // The members themselves where the list keeps them alive with its snapshots, by the same places.
        std::vector<RecordPtr> records;
        qsizetype count = 0;
    };
    using ChunkPtr = std::shared_ptr<const Chunk>;

    SnapshotList() = default;
    SnapshotList(std::vector<ChunkPtr> chunks, qsizetype count)
        : m_chunks(std::move(chunks))
        , m_count(count)
    { }

    qsizetype count() const { return m_count; }
    // The chunks themselves: a chunk that two snapshots share holds the same fields in both.
    const std::vector<ChunkPtr> &chunks() const { return m_chunks; }
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FieldsPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const FieldsPtr *;
        using reference = const FieldsPtr &;

        const_iterator() = default;
        const_iterator(const std::vector<ChunkPtr> *chunks, size_t chunk)
            : m_chunks(chunks)
            , m_chunk(chunk)
        {
            skip();
        }
        reference operator*() const { return (*m_chunks)[m_chunk]->fields[m_place]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++()
        {
            ++m_place;
            skip();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &other) const
        {
            return m_chunk == other.m_chunk && m_place == other.m_place;
        }

    private:
        void skip()
        {
            for (; m_chunks && m_chunk < m_chunks->size(); ++m_chunk, m_place = 0) {
                const auto &fields = (*m_chunks)[m_chunk]->fields;
                while (m_place < fields.size() && !fields[m_place])
                    ++m_place;
                if (m_place < fields.size())
                    return;
            }
        }
        const std::vector<ChunkPtr> *m_chunks = nullptr;
        size_t m_chunk = 0;
        size_t m_place = 0;
    };

    const_iterator begin() const { return const_iterator(&m_chunks, 0); }
    const_iterator end() const { return const_iterator(&m_chunks, m_chunks.size()); }

    // The fields as one list, each entry holding its chunk rather than its block: the blocks lie scattered
    // over the memory, the chunk's counts in one place. Made on the thread that encodes the snapshot.
    QList<FieldsPtr> toList() const
    {
        QList<FieldsPtr> list;
        list.reserve(m_count);
        for (const ChunkPtr &chunk : m_chunks)
            for (const FieldsPtr &fields : chunk->fields)
                if (fields)
                    list.append(FieldsPtr(chunk, fields.get()));
        return list;
    }

private:
    std::vector<ChunkPtr> m_chunks;
    qsizetype m_count = 0;
};
