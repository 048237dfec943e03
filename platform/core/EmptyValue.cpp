/*
 * Decides emptiness by the stored type: Qt's built-in types by their constant ids first, then the
 * archive's own types, and everything else counts as not empty.
 */
#include "EmptyValue.h"

#include "ArchiveValues.h"

namespace platform {

bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isEmpty();
    case QMetaType::QByteArray:
        return value.toByteArray().isEmpty();
    case QMetaType::QStringList:
        return value.toStringList().isEmpty();
    case QMetaType::QVariantList:
        return value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return value.toMap().isEmpty();
    case QMetaType::QVariantHash:
        return value.toHash().isEmpty();
    case QMetaType::Nullptr:
        return true;
    default:
        break;
    }
    // These types get their ids at run time, so they cannot be case labels above.
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<CodablePtr>())
        return !value.value<CodablePtr>();
    if (type == QMetaType::fromType<ArchivedSet>())
        return value.value<ArchivedSet>().objects.isEmpty();
    if (type == QMetaType::fromType<ArchivedCountedSet>())
        return value.value<ArchivedCountedSet>().objects.isEmpty();
    // Only the keys are looked at, not the values.
    if (type == QMetaType::fromType<ArchivedDictionary>())
        return value.value<ArchivedDictionary>().keys.isEmpty();
    // A type not listed above ends here whatever it holds: 0, false, even an empty QList<int>.
    return false;
}

} // namespace platform
