#pragma once

#include <QHashFunctions>
#include <QList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

// Hashing and equality of set members. Shared pointers compare by identity unless a specialisation says
// otherwise (the model's records compare by identifier, see model/Record.h).
template<class T> struct SetHash
{
    size_t operator()(const T &value) const
    {
        if constexpr (requires { qHash(value, size_t(0)); })
            return size_t(qHash(value, size_t(0)));
        else
            return std::hash<T> {}(value);
    }
};

template<class T> struct SetEqual
{
    bool operator()(const T &a, const T &b) const { return a == b; }
};

namespace detail {

// Members kept in insertion order in a slot vector; removal leaves a hole that a later compaction closes, so
// adding and removing are O(1) on average and iteration follows insertion order.
template<class T, class Payload, class Hash, class Equal> class OrderedSlots
{
public:
    struct Slot
    {
        T value;
        Payload payload;
    };

    size_t size() const { return m_index.size(); }

    Slot *find(const T &value)
    {
        auto it = m_index.find(value);
        return it == m_index.end() ? nullptr : &*m_slots[it->second];
    }
    const Slot *find(const T &value) const
    {
        auto it = m_index.find(value);
        return it == m_index.end() ? nullptr : &*m_slots[it->second];
    }

    // A number that grows with the member's place in the iteration order, -1 for a non-member. Numbers of
    // one moment compare like the places; a removal may renumber all of them.
    std::ptrdiff_t orderKey(const T &value) const
    {
        auto it = m_index.find(value);
        return it == m_index.end() ? -1 : std::ptrdiff_t(it->second);
    }

    // Adds the value at the end when it is new; answers its slot either way and whether it was added.
    std::pair<Slot *, bool> insert(const T &value, const Payload &payload)
    {
        if (Slot *slot = find(value))
            return {slot, false};
        m_index.emplace(value, m_slots.size());
        m_slots.push_back(Slot {value, payload});
        return {&*m_slots.back(), true};
    }

    bool erase(const T &value)
    {
        auto it = m_index.find(value);
        if (it == m_index.end())
            return false;
        m_slots[it->second].reset();
        m_index.erase(it);
        if (m_slots.size() > 16 && m_index.size() * 2 < m_slots.size())
            compact();
        return true;
    }

    // The same, answering the slot the value had (-1 for a non-member); renumbered tells whether the removal
    // closed the holes, which renumbers every slot.
    std::ptrdiff_t eraseAnsweringSlot(const T &value, bool *renumbered)
    {
        const size_t slotsBefore = m_slots.size();
        *renumbered = false;
        auto it = m_index.find(value);
        if (it == m_index.end())
            return -1;
        const auto slot = std::ptrdiff_t(it->second);
        m_slots[it->second].reset();
        m_index.erase(it);
        if (m_slots.size() > 16 && m_index.size() * 2 < m_slots.size())
            compact();
        *renumbered = m_slots.size() != slotsBefore;
        return slot;
    }

    void clear()
    {
        m_index.clear();
        m_slots.clear();
    }

    size_t slotCount() const { return m_slots.size(); }
    const T *valueInSlot(size_t slot) const { return m_slots[slot] ? &m_slots[slot]->value : nullptr; }

    void reserve(size_t count)
    {
        m_slots.reserve(count);
        m_index.reserve(count);
    }

    template<class F> void forEach(F &&f) const
    {
        for (const auto &slot : m_slots)
            if (slot)
                f(*slot);
    }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const std::vector<std::optional<Slot>> *slotList, size_t pos)
            : m_slots(slotList)
            , m_pos(pos)
        {
            skip();
        }
        const T &operator*() const { return (*m_slots)[m_pos]->value; }
        const T *operator->() const { return &(*m_slots)[m_pos]->value; }
        const_iterator &operator++()
        {
            ++m_pos;
            skip();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &other) const { return m_pos == other.m_pos; }

    private:
        void skip()
        {
            while (m_slots && m_pos < m_slots->size() && !(*m_slots)[m_pos])
                ++m_pos;
        }
        const std::vector<std::optional<Slot>> *m_slots = nullptr;
        size_t m_pos = 0;
    };

    const_iterator begin() const { return const_iterator(&m_slots, 0); }
    const_iterator end() const { return const_iterator(&m_slots, m_slots.size()); }

private:
    void compact()
    {
        std::vector<std::optional<Slot>> kept;
        kept.reserve(m_index.size());
        for (auto &slot : m_slots)
            if (slot)
                kept.push_back(std::move(slot));
        m_slots = std::move(kept);
        for (size_t i = 0; i < m_slots.size(); ++i)
            m_index[m_slots[i]->value] = i;
    }

    std::vector<std::optional<Slot>> m_slots;
    std::unordered_map<T, size_t, Hash, Equal> m_index;
};

struct NoPayload
{
};

} // namespace detail

// A set that iterates in insertion order (what the program's sets promise, so their order is testable).
template<class T, class Hash = SetHash<T>, class Equal = SetEqual<T>> class OrderedSet
{
public:
    using value_type = T;
    using const_iterator = typename detail::OrderedSlots<T, detail::NoPayload, Hash, Equal>::const_iterator;

    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> values)
    {
        for (const T &v : values)
            addObject(v);
    }
    template<class Range> static OrderedSet fromRange(const Range &values)
    {
        OrderedSet set;
        for (const auto &v : values)
            set.addObject(v);
        return set;
    }

    // Answers true when the value was not yet a member.
    bool addObject(const T &value) { return m_slots.insert(value, {}).second; }
    bool removeObject(const T &value) { return m_slots.erase(value); }
    // Removes the value and answers the slot it had (-1 for a non-member; see memberInSlot); renumbered tells
    // whether the removal closed the holes, which renumbers every member's slot.
    std::ptrdiff_t removeObjectAnsweringSlot(const T &value, bool *renumbered)
    {
        return m_slots.eraseAnsweringSlot(value, renumbered);
    }
    void removeAllObjects() { m_slots.clear(); }
    // Room for this many members without growing (adding a long list at once).
    void reserve(qsizetype count) { m_slots.reserve(size_t(std::max<qsizetype>(count, 0))); }
    bool containsObject(const T &value) const { return m_slots.find(value) != nullptr; }
    // Compares members by their place in the iteration order in O(1) (see OrderedSlots::orderKey).
    std::ptrdiff_t orderKey(const T &value) const { return m_slots.orderKey(value); }
    // The member equal to the value (the stored one), if any.
    std::optional<T> member(const T &value) const
    {
        const auto *slot = m_slots.find(value);
        return slot ? std::optional<T>(slot->value) : std::nullopt;
    }

    void unionSet(const OrderedSet &other)
    {
        for (const T &v : other)
            addObject(v);
    }
    void minusSet(const OrderedSet &other)
    {
        for (const T &v : other)
            removeObject(v);
    }
    void intersectSet(const OrderedSet &other)
    {
        for (const T &v : allObjects())
            if (!other.containsObject(v))
                removeObject(v);
    }

    int count() const { return int(m_slots.size()); }
    bool isEmpty() const { return m_slots.size() == 0; }
    QList<T> allObjects() const
    {
        QList<T> list;
        list.reserve(count());
        for (const T &v : *this)
            list.append(v);
        return list;
    }
    std::optional<T> anyObject() const { return isEmpty() ? std::nullopt : std::optional<T>(*begin()); }

    const_iterator begin() const { return m_slots.begin(); }
    const_iterator end() const { return m_slots.end(); }

    // The members by place, with holes where members were removed (null): a long walk over the set can be
    // shared out over threads without a copy of its members. Valid until the set changes.
    size_t slotCount() const { return m_slots.slotCount(); }
    const T *memberInSlot(size_t slot) const { return m_slots.valueInSlot(slot); }

    // Equal when both hold the same members, whatever their order.
    friend bool operator==(const OrderedSet &a, const OrderedSet &b)
    {
        if (a.count() != b.count())
            return false;
        for (const T &v : a)
            if (!b.containsObject(v))
                return false;
        return true;
    }

private:
    detail::OrderedSlots<T, detail::NoPayload, Hash, Equal> m_slots;
};

} // namespace platform
