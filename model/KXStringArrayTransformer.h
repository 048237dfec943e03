#pragma once

#include "ValueTransformer.h"

// Shows a single value as a one-element array (an empty one for an empty value) and stores the
// array's first element.
class KXStringArrayTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueClass() const override;
    bool allowsReverseTransformation() const override;
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
