#include "KXStringArrayTransformer.h"

#include "EmptyValue.h"

QMetaType KXStringArrayTransformer::transformedValueClass() const
{
    return QMetaType::fromType<QVariantList>();
}

bool KXStringArrayTransformer::allowsReverseTransformation() const
{
    return true;
}

QVariant KXStringArrayTransformer::transformedValue(const QVariant &value) const
{
    if (platform::isEmptyValue(value))
        return QVariantList();
    return QVariantList {value};
}

// Anything but an array (or an empty one) gives no value.
QVariant KXStringArrayTransformer::reverseTransformedValue(const QVariant &value) const
{
    const int type = value.typeId();
    if (type != QMetaType::QVariantList && type != QMetaType::QStringList)
        return QVariant();
    const QVariantList list = value.toList();
    return list.isEmpty() ? QVariant() : list.first();
}
