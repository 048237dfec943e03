/*
 * Allocates raw room for the whole capacity once, constructs each record in the next slot on
 * append and destroys only those constructed.
 */
#include "RecordSlots.h"

#include <new>

RecordSlots::RecordSlots(quint32 capacity)
    : m_slots(std::allocator<RecordPtr>().allocate(capacity))
    , m_capacity(capacity)
{ }

RecordSlots::~RecordSlots()
{
    std::destroy_n(m_slots, m_size);
    std::allocator<RecordPtr>().deallocate(m_slots, m_capacity);
}

quint32 RecordSlots::append(RecordPtr record)
{
    Q_ASSERT(m_size < m_capacity);
    new (m_slots + m_size) RecordPtr(std::move(record));
    return m_size++;
}
