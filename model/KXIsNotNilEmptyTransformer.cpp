/*
 * Reduces a value to the number 1 or 0 according to isEmptyValue().
 */
#include "KXIsNotNilEmptyTransformer.h"

#include "EmptyValue.h"

QMetaType KXIsNotNilEmptyTransformer::transformedValueClass() const
{
    return QMetaType::fromType<qlonglong>();
}

bool KXIsNotNilEmptyTransformer::allowsReverseTransformation() const
{
    return false;
}

QVariant KXIsNotNilEmptyTransformer::transformedValue(const QVariant &value) const
{
    return qlonglong(platform::isEmptyValue(value) ? 0 : 1);
}

QVariant KXIsNotNilEmptyTransformer::reverseTransformedValue(const QVariant &) const
{
    // A 1 or 0 does not tell which value it came from, so the answer is an invalid QVariant.
    return QVariant();
}
