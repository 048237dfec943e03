#pragma once

#include "Record.h"

#include <QVariantList>

#include <memory>
#include <vector>

// References to other records as an archive stores them (identifiers, and for counted sets a count each),
// kept compact from the moment a record is read until the library resolves them: a library's open holds
// them for every photo and tag at once, beside the parsed archive. Reading them drops what resolving would
// skip (entries that are no numbers; counted sets whose two arrays differ in length), so the records resolved
// are the same as from the archive's own arrays.
struct CountedIdentifier
{
    double identifier;
    int count;
};

std::vector<double> identifiersFromArchive(const QVariantList &values);
std::vector<CountedIdentifier> countedIdentifiersFromArchive(const QVariantList &identifiers,
                                                             const QVariantList &counts);

// The records of class T that the identifiers name, in order (others are dropped).
template<class T> QList<std::shared_ptr<T>> recordsOfClassForIdentifiers(const std::vector<double> &identifiers)
{
    QList<std::shared_ptr<T>> records;
    const RecordLookup *lookup = RecordLookup::shared();
    if (!lookup)
        return records;
    records.reserve(qsizetype(identifiers.size()));
    for (const double identifier : identifiers)
        if (auto record = std::dynamic_pointer_cast<T>(lookup->objectForId(identifier)))
            records.append(std::move(record));
    return records;
}

// Adds the records of class T that the identifiers name to a typed counted set, each as often as its count
// says.
template<class T, class CountedSet>
void populateCountedSetOfClass(CountedSet &countedSet, const std::vector<CountedIdentifier> &members)
{
    const RecordLookup *lookup = RecordLookup::shared();
    if (!lookup)
        return;
    // The set's room taken once, instead of growing it member by member (a million photos link at once).
    countedSet.reserve(countedSet.count() + qsizetype(members.size()));
    for (const CountedIdentifier &member : members)
        if (auto record = std::dynamic_pointer_cast<T>(lookup->objectForId(member.identifier)))
            countedSet.addObject(record, member.count);
}
