#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace platform {

// Converts model values for display in bound controls and, where allowed, back. Subclasses answer
// the class of what they produce and whether they reverse; bindings find them by name in the registry.
class ValueTransformer
{
public:
    virtual ~ValueTransformer();

    // The type of the transformed values (a number is qlonglong or double, text QString, an array
    // QVariantList); an invalid QMetaType when it varies.
    virtual QMetaType transformedValueClass() const;
    virtual bool allowsReverseTransformation() const;
    virtual QVariant transformedValue(const QVariant &value) const;
    // The default hands the value back unchanged when reversing is allowed and answers an empty
    // value otherwise.
    virtual QVariant reverseTransformedValue(const QVariant &value) const;

    // The named registry (thread-safe). Registering under a name in use replaces the transformer;
    // a null transformer removes the name.
    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString &name);
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const QString &name);
    static QStringList valueTransformerNames();
};

} // namespace platform
