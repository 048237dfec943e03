/*
 * Converts between zero-based and one-based numbers by adding or taking away one, with a qlonglong
 * as the result both ways.
 */
#include "KXIndexTransformer.h"

#include "IntegerValue.h"

QMetaType KXIndexTransformer::transformedValueClass() const
{
    return QMetaType::fromType<qlonglong>();
}

bool KXIndexTransformer::allowsReverseTransformation() const
{
    return true;
}

QVariant KXIndexTransformer::transformedValue(const QVariant &value) const
{
    // Index 4 shows as 5.
    return qlonglong(platform::integerValue(value) + 1);
}

QVariant KXIndexTransformer::reverseTransformedValue(const QVariant &value) const
{
    return qlonglong(platform::integerValue(value) - 1);
}
