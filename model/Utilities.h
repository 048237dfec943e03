#pragma once

#include "Record.h"

#include <QList>
#include <QMap>
#include <QVariant>

// Program-wide helpers. Each group of operations is implemented in a source file of its own.
class Utilities
{
public:
    // ---- Archive references (UtilitiesArchive.cpp) ----
    // Resolving arrays of record identifiers read from an archive through the shared RecordLookup.
    // Identifiers that are not numbers or name no record are skipped; nothing happens without a lookup.

    // Appends each named record, in array order.
    static void populateCollection(QList<RecordPtr> &collection, const QVariantList &objectIds);
    static void populateCollection(RecordSet &collection, const QVariantList &objectIds);
    static void populateCollection(RecordCountedSet &collection, const QVariantList &objectIds);
    // A dictionary target maps each resolving identifier to its record.
    static void populateCollection(QMap<double, RecordPtr> &collection, const QVariantList &objectIds);

    // Adds each named record as many times as its count says. Nothing when either array is empty or the
    // two differ in length; counts of 0 or less (or not numbers) add nothing.
    static void populateCountedSet(RecordCountedSet &countedSet, const QVariantList &objectIds,
                                   const QVariantList &objectCounts);
};
