#pragma once

#include "Codable.h"
#include "CountedSet.h"

#include <QString>
#include <QStringList>

#include <memory>

// A counted set of strings that hands out its distinct members sorted alphabetically without regard to
// case, sorting again only after it has changed. Archived as a counted set under its own class name.
class KXMutableSortedSet : public platform::Codable
{
public:
    using Set = platform::CountedSet<QString>;

    KXMutableSortedSet();

    void addObject(const QString &object);
    void addObjectsFromArray(const QStringList &objects);
    void minusSet(const Set &other);
    void removeAllObjects();
    void removeObject(const QString &object);
    void setSet(const Set &other);
    void unionSet(const Set &other);

    // The distinct members in order; the same list object until the set changes.
    std::shared_ptr<const QStringList> sortedArray();

    const Set &set() const { return m_set; }
    int count() const { return m_set.count(); }
    int countForObject(const QString &object) const { return m_set.countForObject(object); }
    bool containsObject(const QString &object) const { return m_set.containsObject(object); }
    QStringList allObjects() const { return m_set.allObjects(); }

    // Replaces the members with the strings of an archived counted set (other members are left out).
    void setArchivedMembers(const platform::ArchivedCountedSet &archived);

    QString className() const override;
    QStringList classChain() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;
    static void registerArchiveClass();

private:
    void sortInternalArray();
    void setSortedArray(std::shared_ptr<const QStringList> array) { m_sortedArray = std::move(array); }
    bool needSorting() const { return m_needsSorting; }
    void setNeedsSorting(bool needs) { m_needsSorting = needs; }

    Set m_set;
    std::shared_ptr<const QStringList> m_sortedArray;
    bool m_needsSorting = false;
};
