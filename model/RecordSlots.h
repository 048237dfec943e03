#pragma once

#include "Record.h"

#include <QtGlobal>

#include <memory>

// Records by place, for lists read through places in it: records are added at the end, up to a capacity fixed
// when it is made, and none ever moves or leaves before the whole goes, so a list that holds places in it
// stays valid while more are added. Only its maker adds, on one thread; other threads read the places that
// were there when they were handed a list.
class RecordSlots
{
public:
    explicit RecordSlots(quint32 capacity);
    ~RecordSlots();
    RecordSlots(const RecordSlots &) = delete;
    RecordSlots &operator=(const RecordSlots &) = delete;

    quint32 size() const { return m_size; }
    quint32 capacity() const { return m_capacity; }
    const RecordPtr &at(quint32 slot) const { return m_slots[slot]; }
    // The record's place; the caller makes sure that size() < capacity().
    quint32 append(RecordPtr record);

private:
    // Room for the whole capacity from the start: pages not yet written cost address space only.
    RecordPtr *m_slots;
    quint32 m_size = 0;
    quint32 m_capacity;
};
