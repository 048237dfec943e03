#pragma once

#include "ValueTransformer.h"

// Shows phone numbers of 7 and 10 characters grouped ("555-1234", "(555) 123-4567") and stores them
// without the grouping characters.
class KXPhoneTransformer : public platform::ValueTransformer
{
public:
    QMetaType transformedValueClass() const override;
    bool allowsReverseTransformation() const override;
    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
};
