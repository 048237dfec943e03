/*
 * Keeps a counted set of strings beside a sorted list of its members. Each method that changes the
 * set marks the list stale, and sortedArray() rebuilds it on the next request. Archiving writes
 * only the set, and decoding ends in setSet(), so the order is worked out afresh after loading.
 */
#include "KXMutableSortedSet.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <algorithm>

namespace {

// The class is known to every unarchiver of a program that uses it.
const bool registered = [] {
    KXMutableSortedSet::registerArchiveClass();
    return true;
}();

} // namespace

KXMutableSortedSet::KXMutableSortedSet()
{
    (void)registered;
}

void KXMutableSortedSet::addObject(const QString &object)
{
    m_set.addObject(object);
    setNeedsSorting(true);
}

void KXMutableSortedSet::addObjectsFromArray(const QStringList &objects)
{
    m_set.addObjectsFromArray(objects);
    setNeedsSorting(true);
}

void KXMutableSortedSet::minusSet(const Set &other)
{
    m_set.minusSet(other);
    setNeedsSorting(true);
}

void KXMutableSortedSet::removeAllObjects()
{
    m_set.removeAllObjects();
    setNeedsSorting(true);
}

void KXMutableSortedSet::removeObject(const QString &object)
{
    m_set.removeObject(object);
    setNeedsSorting(true);
}

void KXMutableSortedSet::setSet(const Set &other)
{
    m_set.setSet(other);
    setNeedsSorting(true);
}

void KXMutableSortedSet::unionSet(const Set &other)
{
    m_set.unionSet(other);
    setNeedsSorting(true);
}

std::shared_ptr<const QStringList> KXMutableSortedSet::sortedArray()
{
    // The null check covers a new set, whose flag is still false: its first request sorts and
    // answers an empty list, not a null pointer.
    if (!m_sortedArray || needSorting()) {
        sortInternalArray();
        setNeedsSorting(false);
    }
    return m_sortedArray;
}

void KXMutableSortedSet::sortInternalArray()
{
    QStringList members = m_set.allObjects();
    std::stable_sort(members.begin(), members.end(), [](const QString &a, const QString &b) {
        // Strings that differ only in case, such as "Anna" and "anna", compare equal here, and the
        // stable sort leaves them in the order allObjects() gave.
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // A new list replaces the old one instead of being changed in place, so a caller still holding
    // the earlier pointer keeps its contents.
    setSortedArray(std::make_shared<const QStringList>(std::move(members)));
}

void KXMutableSortedSet::setArchivedMembers(const platform::ArchivedCountedSet &archived)
{
    setSet(platform::KeyedUnarchiver::toCountedSet<QString>(archived));
}

QString KXMutableSortedSet::className() const
{
    return QStringLiteral("KXMutableSortedSet");
}

QStringList KXMutableSortedSet::classChain() const
{
    return {className(), QStringLiteral("NSCountedSet"), QStringLiteral("NSMutableSet"), QStringLiteral("NSSet"),
            QStringLiteral("NSObject")};
}

void KXMutableSortedSet::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeCountedSetMembers(platform::KeyedArchiver::toArchivedCountedSet(m_set));
}

void KXMutableSortedSet::initWithCoder(platform::KeyedUnarchiver &coder)
{
    setArchivedMembers(coder.decodeCountedSetMembers());
}

void KXMutableSortedSet::registerArchiveClass()
{
    platform::registerCodableClass<KXMutableSortedSet>(QStringLiteral("KXMutableSortedSet"));
}
