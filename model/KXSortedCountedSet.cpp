/*
 * Keeps a counted set of variants beside a list of its members ordered by their counts. Methods
 * that change the set mark the list stale, and sortedArray() rebuilds it when next asked. The
 * archive holds the members and their counts but not the sorted list, which is made again after
 * decoding.
 */
#include "KXSortedCountedSet.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <algorithm>

namespace {

const bool registered = [] {
    KXSortedCountedSet::registerArchiveClass();
    return true;
}();

} // namespace

KXSortedCountedSet::KXSortedCountedSet()
{
    (void)registered;
}

void KXSortedCountedSet::addObject(const QVariant &object)
{
    // An invalid variant is skipped, so it never becomes a member by this route.
    if (object.isValid())
        m_set.addObject(object);
    setNeedsSorting(true);
}

void KXSortedCountedSet::addObjectsFromArray(const QVariantList &objects)
{
    for (const QVariant &object : objects)
        if (object.isValid())
            m_set.addObject(object);
    setNeedsSorting(true);
}

void KXSortedCountedSet::minusSet(const Set &other)
{
    m_set.minusSet(other);
    setNeedsSorting(true);
}

void KXSortedCountedSet::removeAllObjects()
{
    m_set.removeAllObjects();
    setNeedsSorting(true);
}

void KXSortedCountedSet::removeObject(const QVariant &object)
{
    m_set.removeObject(object);
    setNeedsSorting(true);
}

void KXSortedCountedSet::setSet(const Set &other)
{
    m_set.setSet(other);
    setNeedsSorting(true);
}

void KXSortedCountedSet::unionSet(const Set &other)
{
    m_set.unionSet(other);
    setNeedsSorting(true);
}

std::shared_ptr<const QVariantList> KXSortedCountedSet::sortedArray()
{
    // A list that was never built has to be sorted even if nothing has marked it stale.
    if (!m_sortedArray || needSorting()) {
        sortInternalArray();
        setNeedsSorting(false);
    }
    return m_sortedArray;
}

// Compares by count; reverseSort turns the order round.
void KXSortedCountedSet::sortInternalArray()
{
    QVariantList members = m_set.allObjects();
    std::stable_sort(members.begin(), members.end(), [this](const QVariant &a, const QVariant &b) {
        const int countA = m_set.countForObject(a);
        const int countB = m_set.countForObject(b);
        // Counts of 3, 1 and 2 come out as 1, 2, 3, or as 3, 2, 1 in reverse. Both comparisons are
        // strict, as std::stable_sort requires, so members with equal counts keep the order of
        // allObjects() in either direction.
        return m_reverseSort ? countA > countB : countA < countB;
    });
    // Callers holding the previous list keep it unchanged, since a new one takes its place.
    setSortedArray(std::make_shared<const QVariantList>(std::move(members)));
}

QString KXSortedCountedSet::className() const
{
    return QStringLiteral("KXSortedCountedSet");
}

QStringList KXSortedCountedSet::classChain() const
{
    return {className(), QStringLiteral("NSCountedSet"), QStringLiteral("NSMutableSet"), QStringLiteral("NSSet"),
            QStringLiteral("NSObject")};
}

void KXSortedCountedSet::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    platform::ArchivedCountedSet archived;
    // The two lists are filled in step, so the count at an index belongs to the object at that
    // index; initWithCoder() relies on this pairing.
    for (const QVariant &member : m_set) {
        archived.objects.append(member);
        archived.counts.append(m_set.countForObject(member));
    }
    coder.encodeCountedSetMembers(archived);
}

void KXSortedCountedSet::initWithCoder(platform::KeyedUnarchiver &coder)
{
    const platform::ArchivedCountedSet archived = coder.decodeCountedSetMembers();
    Set set;
    // Stops at the end of the shorter list: 3 objects with 2 counts restore the first 2 objects
    // and never read past the counts.
    for (qsizetype i = 0; i < archived.objects.size() && i < archived.counts.size(); ++i)
        set.addObject(archived.objects[i], archived.counts[i]);
    // Going through setSet() replaces the earlier members and also marks the sorted list stale.
    setSet(set);
}

void KXSortedCountedSet::registerArchiveClass()
{
    platform::registerCodableClass<KXSortedCountedSet>(QStringLiteral("KXSortedCountedSet"));
}
