#pragma once

#include "OrderedSet.h"

#include <limits>

namespace platform {

// A set that counts how many times each distinct member was added (a multiset). Distinct members iterate in
// the order they were first added; removing a member takes one off its count and drops it at zero.
template<class T, class Hash = SetHash<T>, class Equal = SetEqual<T>> class CountedSet
{
public:
    using value_type = T;
    using const_iterator = typename detail::OrderedSlots<T, int, Hash, Equal>::const_iterator;

    CountedSet() = default;
    CountedSet(std::initializer_list<T> values)
    {
        for (const T &v : values)
            addObject(v);
    }

    void addObject(const T &value, int times = 1)
    {
        if (times <= 0)
            return;
        auto [slot, added] = m_slots.insert(value, 0);
        // Counts saturate rather than wrap (a damaged archive may carry any count).
        const int room = std::numeric_limits<int>::max() - slot->payload;
        const int added_ = times < room ? times : room;
        slot->payload += added_;
        m_total += added_;
    }
    template<class Range> void addObjectsFromArray(const Range &values)
    {
        for (const auto &v : values)
            addObject(v);
    }

    // Takes one off the member's count; answers whether it was a member.
    bool removeObject(const T &value)
    {
        auto *slot = m_slots.find(value);
        if (!slot)
            return false;
        --m_total;
        if (--slot->payload <= 0)
            m_slots.erase(value);
        return true;
    }
    // Drops the member whatever its count.
    bool removeAllOccurrences(const T &value)
    {
        auto *slot = m_slots.find(value);
        if (!slot)
            return false;
        m_total -= slot->payload;
        return m_slots.erase(value);
    }
    void removeAllObjects()
    {
        m_slots.clear();
        m_total = 0;
    }

    int countForObject(const T &value) const
    {
        const auto *slot = m_slots.find(value);
        return slot ? slot->payload : 0;
    }
    bool containsObject(const T &value) const { return m_slots.find(value) != nullptr; }
    std::optional<T> member(const T &value) const
    {
        const auto *slot = m_slots.find(value);
        return slot ? std::optional<T>(slot->value) : std::nullopt;
    }

    // Every occurrence of the other set's members is added (counts add up).
    void unionSet(const CountedSet &other)
    {
        other.m_slots.forEach([this](const auto &slot) { addObject(slot.value, slot.payload); });
    }
    // Each member of the other set is removed once, as the platform's counted set does.
    void minusSet(const CountedSet &other)
    {
        for (const T &v : other)
            removeObject(v);
    }
    void setSet(const CountedSet &other) { *this = other; }
    // Room for this many distinct members in all, taken at once.
    void reserve(qsizetype count) { m_slots.reserve(size_t(std::max<qsizetype>(count, 0))); }

    // The number of distinct members.
    int count() const { return int(m_slots.size()); }
    // The number of occurrences of all members together.
    qint64 totalCount() const { return m_total; }
    bool isEmpty() const { return m_slots.size() == 0; }
    // The distinct members in insertion order.
    QList<T> allObjects() const
    {
        QList<T> list;
        list.reserve(count());
        for (const T &v : *this)
            list.append(v);
        return list;
    }

    const_iterator begin() const { return m_slots.begin(); }
    const_iterator end() const { return m_slots.end(); }

    friend bool operator==(const CountedSet &a, const CountedSet &b)
    {
        if (a.count() != b.count())
            return false;
        for (const T &v : a)
            if (a.countForObject(v) != b.countForObject(v))
                return false;
        return true;
    }

private:
    detail::OrderedSlots<T, int, Hash, Equal> m_slots;
    qint64 m_total = 0;
};

} // namespace platform
