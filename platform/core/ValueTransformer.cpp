#include "ValueTransformer.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

struct Registry
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<ValueTransformer>> byName;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

ValueTransformer::~ValueTransformer() = default;

QMetaType ValueTransformer::transformedValueClass() const
{
    return QMetaType();
}

bool ValueTransformer::allowsReverseTransformation() const
{
    return false;
}

QVariant ValueTransformer::transformedValue(const QVariant &value) const
{
    return value;
}

QVariant ValueTransformer::reverseTransformedValue(const QVariant &value) const
{
    return allowsReverseTransformation() ? value : QVariant();
}

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString &name)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    if (transformer)
        r.byName.insert(name, std::move(transformer));
    else
        r.byName.remove(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString &name)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.byName.value(name);
}

QStringList ValueTransformer::valueTransformerNames()
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    QStringList names = r.byName.keys();
    names.sort();
    return names;
}

} // namespace platform
