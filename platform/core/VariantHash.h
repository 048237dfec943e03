#pragma once

#include "ArchiveValues.h"
#include "OrderedSet.h"

#include <QDateTime>
#include <QVariant>

// Sets of archive values (QVariant members): numbers hash and compare by numeric value whatever their
// type (so 42 and 42.0 are one member), objects by identity, strings, data and dates by value.
namespace platform {

template<> struct SetHash<QVariant>
{
    size_t operator()(const QVariant &value) const
    {
        switch (value.typeId()) {
        case QMetaType::QString:
            return qHash(value.toString());
        case QMetaType::QByteArray:
            return qHash(value.toByteArray());
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return qHash(value.toDouble() == 0.0 ? 0.0 : value.toDouble());
        case QMetaType::QDateTime:
            return qHash(value.toDateTime().toMSecsSinceEpoch());
        default:
            if (value.metaType() == QMetaType::fromType<CodablePtr>())
                return std::hash<const void *> {}(value.value<CodablePtr>().get());
            return size_t(value.typeId());
        }
    }
};

template<> struct SetEqual<QVariant>
{
    bool operator()(const QVariant &a, const QVariant &b) const { return a == b; }
};

} // namespace platform
