#pragma once

#include "CoderCollections.h"
#include "KXMutableSortedSet.h"
#include "Record.h"
#include "Utilities.h"

#include <QList>
#include <QString>
#include <QVariant>

// References from one record to others are written as arrays of record identifiers and turned back into
// records through the shared RecordLookup when read. Identifiers stand under the caller's key followed by
// "XYZIds", the counts of a counted set under the key followed by "XYZCounts".

QString objectIdsKey(const QString &key);
QString objectCountsKey(const QString &key);

// The records' identifiers in array order; nothing for an empty array.
void encodeArrayAsObjectIds(platform::KeyedArchiver &coder, const QList<RecordPtr> &records, const QString &key);
template<class T>
requires(std::is_base_of_v<Record, T> && !std::is_same_v<T, Record>) void encodeArrayAsObjectIds(
    platform::KeyedArchiver &coder, const QList<std::shared_ptr<T>> &records, const QString &key)
{
    encodeArrayAsObjectIds(coder, QList<RecordPtr>(records.cbegin(), records.cend()), key);
}

// The named records that still exist, in array order; empty when absent.
QList<RecordPtr> decodeArrayAsObjectIdsForKey(platform::KeyedUnarchiver &coder, const QString &key);
// The same, keeping only records of the class T.
template<class T>
QList<std::shared_ptr<T>> decodeArrayAsObjectIdsOfClass(platform::KeyedUnarchiver &coder, const QString &key)
{
    QList<std::shared_ptr<T>> result;
    for (const RecordPtr &record : decodeArrayAsObjectIdsForKey(coder, key))
        if (auto typed = std::dynamic_pointer_cast<T>(record))
            result.append(typed);
    return result;
}

// Two parallel arrays from one walk of the set's members: identifiers and counts (32-bit integers).
void encodeCountedSetAsObjectIds(platform::KeyedArchiver &coder, const RecordCountedSet &countedSet,
                                 const QString &key);
// The two arrays as made by the walk; nothing for empty arrays.
void encodeObjectIdsAndCounts(platform::KeyedArchiver &coder, const QVariantList &identifiers,
                              const QVariantList &counts, const QString &key);
template<class T, class Hash, class Equal>
requires(std::is_base_of_v<Record, T> && !std::is_same_v<T, Record>) void encodeCountedSetAsObjectIds(
    platform::KeyedArchiver &coder, const platform::CountedSet<std::shared_ptr<T>, Hash, Equal> &set,
    const QString &key)
{
    QVariantList identifiers, counts;
    for (const auto &member : set) {
        identifiers.append(member->objectId());
        counts.append(qint64(set.countForObject(member)));
    }
    encodeObjectIdsAndCounts(coder, identifiers, counts, key);
}

// The records of class T that the identifiers name, in order (others are dropped).
template<class T> QList<std::shared_ptr<T>> recordsOfClassForObjectIds(const QVariantList &objectIds)
{
    QList<RecordPtr> records;
    Utilities::populateCollection(records, objectIds);
    return recordsOfClass<T>(records);
}
// Adds the records of class T that the identifiers name to a typed counted set, each as often as its count
// says (Utilities::populateCountedSet).
template<class T, class CountedSet>
void populateCountedSetOfClass(CountedSet &countedSet, const QVariantList &objectIds, const QVariantList &objectCounts)
{
    // Straight into the typed set: every photo of a library passes here when it is opened.
    Utilities::forEachCountedRecord(objectIds, objectCounts, [&](const RecordPtr &record, int count) {
        if (auto member = std::dynamic_pointer_cast<T>(record))
            countedSet.addObject(member, count);
    });
}

// A new counted set of the named records with their counts; empty when absent or mismatched.
RecordCountedSet decodeCountedSetAsObjectIdsForKey(platform::KeyedUnarchiver &coder, const QString &key);
// The raw identifier and count arrays appended to the caller's lists, unresolved (for records read before
// all records are known, which resolve them once loading is complete).
void decodeCountedSetAsObjectIdsForKeyObjectIdsObjectCounts(platform::KeyedUnarchiver &coder, const QString &key,
                                                            QVariantList &objectIds, QVariantList &objectCounts);

// The stored sorted set, or a new empty one. A plain counted set of strings stored under the key is taken
// as a sorted set too; a value of any other kind counts as absent.
std::shared_ptr<KXMutableSortedSet> decodeKXMutableSortedSetForKey(platform::KeyedUnarchiver &coder,
                                                                   const QString &key);
