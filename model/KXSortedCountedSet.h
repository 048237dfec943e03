#pragma once

#include "Codable.h"
#include "CountedSet.h"
#include "VariantHash.h"

#include <QList>
#include <QVariant>

#include <memory>

// A counted set that hands out its distinct members ordered by how often they were added: least frequent
// first, or most frequent first with reverseSort. It sorts again only after it has changed; changing
// reverseSort alone does not re-sort. Members are archive values (numbers, strings, objects); numbers of
// equal value are one member. Archived as a counted set under its own class name.
class KXSortedCountedSet : public platform::Codable
{
public:
    using Set = platform::CountedSet<QVariant>;

    KXSortedCountedSet();

    void addObject(const QVariant &object);
    void addObjectsFromArray(const QVariantList &objects);
    void minusSet(const Set &other);
    void removeAllObjects();
    void removeObject(const QVariant &object);
    void setSet(const Set &other);
    void unionSet(const Set &other);

    // The distinct members in order; the same list object until the set changes. Members with equal counts
    // keep the order in which they were first added.
    std::shared_ptr<const QVariantList> sortedArray();

    bool reverseSort() const { return m_reverseSort; }
    void setReverseSort(bool reverse) { m_reverseSort = reverse; }

    const Set &set() const { return m_set; }
    int count() const { return m_set.count(); }
    int countForObject(const QVariant &object) const { return m_set.countForObject(object); }
    QVariantList allObjects() const { return m_set.allObjects(); }

    QString className() const override;
    QStringList classChain() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    static void registerArchiveClass();

private:
    void sortInternalArray();
    void setSortedArray(std::shared_ptr<const QVariantList> array) { m_sortedArray = std::move(array); }
    bool needSorting() const { return m_needsSorting; }
    void setNeedsSorting(bool needs) { m_needsSorting = needs; }

    Set m_set;
    std::shared_ptr<const QVariantList> m_sortedArray;
    bool m_reverseSort = false;
    bool m_needsSorting = false;
};
