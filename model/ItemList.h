#pragma once

#include "Record.h"
#include "RecordSlots.h"

#include <QList>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

// A grid's list of records. It holds a list of its own, or reads shared records through places in them: a
// search hands the photo grid the photo index's records and the places of the photos it found, so that neither
// the search nor the grid that lets go of the list counts a reference for each photo. Either way it reads like
// a QList, and a copy shares it; a QList of its own is made only when asked for by name (toList()).
class ItemList
{
public:
    using Positions = std::vector<quint32>;
    using value_type = RecordPtr;
    using size_type = qsizetype;
    using const_reference = const RecordPtr &;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RecordPtr;
        using difference_type = qsizetype;
        using pointer = const RecordPtr *;
        using reference = const RecordPtr &;

        const_iterator() = default;
        const_iterator(const ItemList *list, qsizetype index)
            : m_list(list)
            , m_index(index)
        { }
        reference operator*() const { return m_list->at(m_index); }
        pointer operator->() const { return &m_list->at(m_index); }
        reference operator[](difference_type n) const { return m_list->at(m_index + n); }
        const_iterator &operator++() { return ++m_index, *this; }
        const_iterator operator++(int) { return {m_list, m_index++}; }
        const_iterator &operator--() { return --m_index, *this; }
        const_iterator operator--(int) { return {m_list, m_index--}; }
        const_iterator &operator+=(difference_type n) { return m_index += n, *this; }
        const_iterator &operator-=(difference_type n) { return m_index -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_index - b.m_index;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_index <=> b.m_index; }

    private:
        const ItemList *m_list = nullptr;
        qsizetype m_index = 0;
    };
    using iterator = const_iterator;

    ItemList() = default;
    ItemList(QList<RecordPtr> list)
        : m_list(std::move(list))
    { }
    ItemList(std::initializer_list<RecordPtr> items)
        : m_list(items)
    { }
    template<class Iterator>
    ItemList(Iterator first, Iterator last)
        : m_list(first, last)
    { }
    // The records of `all` at the places, in the places' order; `all` is shared, not copied.
    static ItemList atPositions(std::shared_ptr<const RecordSlots> all, Positions positions);
    static ItemList atPositions(std::shared_ptr<const RecordSlots> all, std::shared_ptr<const Positions> positions);

    qsizetype size() const { return m_positions ? qsizetype(m_positions->size()) : m_list.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }
    const RecordPtr &at(qsizetype index) const
    {
        return m_positions ? m_slots->at((*m_positions)[std::size_t(index)]) : m_list.at(index);
    }
    const RecordPtr &operator[](qsizetype index) const { return at(index); }
    const RecordPtr &first() const { return at(0); }
    const RecordPtr &last() const { return at(size() - 1); }
    const RecordPtr &front() const { return first(); }
    const RecordPtr &back() const { return last(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    qsizetype indexOf(const RecordPtr &item, qsizetype from = 0) const;
    bool contains(const RecordPtr &item) const { return indexOf(item) >= 0; }

    // The records as a QList of their own (a list read through positions is copied).
    QList<RecordPtr> toList() const;
    explicit operator QList<RecordPtr>() const { return toList(); }
    // The list to change in place; a list read through positions becomes one of its own first.
    QList<RecordPtr> &ownList();
    void append(const RecordPtr &item) { ownList().append(item); }
    void reserve(qsizetype size) { ownList().reserve(size); }
    void removeAt(qsizetype index) { ownList().removeAt(index); }
    void clear() { *this = ItemList(); }

    // The same for as long as the list is not changed, different for two lists that hold different records.
    const void *identity() const
    {
        return m_positions ? static_cast<const void *>(m_positions.get())
                           : static_cast<const void *>(m_list.constData());
    }

    friend bool operator==(const ItemList &a, const ItemList &b);
    friend bool operator==(const ItemList &a, const QList<RecordPtr> &b) { return a == ItemList(b); }

private:
    QList<RecordPtr> m_list; // the records, unless read through places
    std::shared_ptr<const RecordSlots> m_slots;
    std::shared_ptr<const Positions> m_positions;
};
