#pragma once

#include "ValueTransformer.h"

// Shows a zero-based index one-based (0 as 1) and stores a shown number back zero-based.
class KXIndexTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueClass() const override;
    bool allowsReverseTransformation() const override;
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
