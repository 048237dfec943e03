#include "KXCoderAdditions.h"

QString objectIdsKey(const QString &key)
{
    return key + QStringLiteral("XYZIds");
}

QString objectCountsKey(const QString &key)
{
    return key + QStringLiteral("XYZCounts");
}

void encodeArrayAsObjectIds(platform::KeyedArchiver &coder, const QList<RecordPtr> &records, const QString &key)
{
    QVariantList identifiers;
    identifiers.reserve(records.size());
    for (const RecordPtr &record : records)
        if (record)
            identifiers.append(record->objectId());
    encodeCollection(coder, identifiers, objectIdsKey(key));
}

QList<RecordPtr> decodeArrayAsObjectIdsForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    QList<RecordPtr> records;
    Utilities::populateCollection(records, decodeArrayForKey(coder, objectIdsKey(key)));
    return records;
}

void encodeCountedSetAsObjectIds(platform::KeyedArchiver &coder, const RecordCountedSet &countedSet, const QString &key)
{
    const QList<RecordPtr> members = countedSet.allObjects();
    QVariantList identifiers, counts;
    identifiers.reserve(members.size());
    counts.reserve(members.size());
    for (const RecordPtr &member : members) {
        identifiers.append(member->objectId());
        counts.append(qint64(countedSet.countForObject(member)));
    }
    encodeObjectIdsAndCounts(coder, identifiers, counts, key);
}

void encodeObjectIdsAndCounts(platform::KeyedArchiver &coder, const QVariantList &identifiers,
                              const QVariantList &counts, const QString &key)
{
    encodeCollection(coder, identifiers, objectIdsKey(key));
    encodeCollection(coder, counts, objectCountsKey(key));
}

RecordCountedSet decodeCountedSetAsObjectIdsForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    RecordCountedSet set;
    Utilities::populateCountedSet(set, decodeArrayForKey(coder, objectIdsKey(key)),
                                  decodeArrayForKey(coder, objectCountsKey(key)));
    return set;
}

void decodeCountedSetAsObjectIdsForKeyObjectIdsObjectCounts(platform::KeyedUnarchiver &coder, const QString &key,
                                                            QVariantList &objectIds, QVariantList &objectCounts)
{
    objectIds.append(decodeArrayForKey(coder, objectIdsKey(key)));
    objectCounts.append(decodeArrayForKey(coder, objectCountsKey(key)));
}

std::shared_ptr<KXMutableSortedSet> decodeKXMutableSortedSetForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    const QVariant stored = coder.decodeObject(key);
    if (auto sorted = platform::objectFromVariant<KXMutableSortedSet>(stored))
        return sorted;
    auto set = std::make_shared<KXMutableSortedSet>();
    if (stored.metaType() == QMetaType::fromType<platform::ArchivedCountedSet>())
        set->setArchivedMembers(stored.value<platform::ArchivedCountedSet>());
    return set;
}
