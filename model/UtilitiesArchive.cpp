// Utilities: resolving record identifiers read from archives.
#include "Utilities.h"

#include "IntegerValue.h"

#include <limits>

namespace {

bool toIdentifier(const QVariant &value, double &identifier)
{
    if (!platform::isNumberValue(value))
        return false;
    identifier = value.toDouble();
    return true;
}

// Calls add(identifier, record) for each identifier that names a record.
template<class Add> void resolve(const QVariantList &objectIds, Add add)
{
    const RecordLookup *lookup = RecordLookup::shared();
    if (objectIds.isEmpty() || !lookup)
        return;
    for (const QVariant &value : objectIds) {
        double identifier;
        if (!toIdentifier(value, identifier))
            continue;
        if (RecordPtr record = lookup->objectForId(identifier))
            add(identifier, record);
    }
}

int toCount(const QVariant &value)
{
    double count;
    if (!toIdentifier(value, count) || !(count > 0))
        return 0;
    return count >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(count);
}

} // namespace

void Utilities::populateCollection(QList<RecordPtr> &collection, const QVariantList &objectIds)
{
    resolve(objectIds, [&](double, const RecordPtr &record) { collection.append(record); });
}

void Utilities::populateCollection(RecordSet &collection, const QVariantList &objectIds)
{
    resolve(objectIds, [&](double, const RecordPtr &record) { collection.addObject(record); });
}

void Utilities::populateCollection(RecordCountedSet &collection, const QVariantList &objectIds)
{
    resolve(objectIds, [&](double, const RecordPtr &record) { collection.addObject(record); });
}

void Utilities::populateCollection(QMap<double, RecordPtr> &collection, const QVariantList &objectIds)
{
    resolve(objectIds, [&](double identifier, const RecordPtr &record) { collection.insert(identifier, record); });
}

void Utilities::populateCountedSet(RecordCountedSet &countedSet, const QVariantList &objectIds,
                                   const QVariantList &objectCounts)
{
    forEachCountedRecord(objectIds, objectCounts,
                         [&](const RecordPtr &record, int count) { countedSet.addObject(record, count); });
}

void Utilities::forEachCountedRecord(const QVariantList &objectIds, const QVariantList &objectCounts,
                                     const std::function<void(const RecordPtr &, int)> &add)
{
    const RecordLookup *lookup = RecordLookup::shared();
    if (objectIds.isEmpty() || objectCounts.isEmpty() || objectIds.size() != objectCounts.size() || !lookup)
        return;
    for (qsizetype i = 0; i < objectIds.size(); ++i) {
        double identifier;
        if (!toIdentifier(objectIds[i], identifier))
            continue;
        if (RecordPtr record = lookup->objectForId(identifier))
            add(record, toCount(objectCounts[i]));
    }
}
