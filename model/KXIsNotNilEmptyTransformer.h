#pragma once

#include "ValueTransformer.h"

// 1 when a value is present and not empty, else 0 (for enabling controls); not reversible.
class KXIsNotNilEmptyTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueClass() const override;
    bool allowsReverseTransformation() const override;
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
