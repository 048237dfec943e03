#pragma once

#include <QList>
#include <QMetaType>
#include <QVariant>

#include <memory>

// The values a keyed archive holds, as QVariants. Strings, numbers, data, dates, arrays (QVariantList) and
// dictionaries with string keys (QVariantMap) are the property-list types; the kinds below add what a keyed
// archive has beyond them.
namespace platform {

class Codable;
using CodablePtr = std::shared_ptr<Codable>;

// An unordered set of values, kept in the order the archive lists them.
struct ArchivedSet
{
    QVariantList objects;
};

// A counted set: each distinct member once, with how many times it was added (counts[i] >= 1 for objects[i]).
struct ArchivedCountedSet
{
    QVariantList objects;
    QList<int> counts;
};

// A dictionary whose keys are not all strings.
struct ArchivedDictionary
{
    QVariantList keys;
    QVariantList values;
};

// A classed object as a QVariant, and back (null when the variant holds no object of that class).
template<class T> QVariant objectVariant(const std::shared_ptr<T> &object)
{
    // The archiver only reads an object, so a const one is written as any other.
    return object ? QVariant::fromValue(CodablePtr(std::const_pointer_cast<std::remove_const_t<T>>(object)))
                  : QVariant();
}

template<class T = Codable> std::shared_ptr<T> objectFromVariant(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<CodablePtr>())
        return nullptr;
    if constexpr (std::is_same_v<T, Codable>)
        return value.value<CodablePtr>();
    else
        return std::dynamic_pointer_cast<T>(value.value<CodablePtr>());
}

} // namespace platform

Q_DECLARE_METATYPE(platform::CodablePtr)
Q_DECLARE_METATYPE(platform::ArchivedSet)
Q_DECLARE_METATYPE(platform::ArchivedCountedSet)
Q_DECLARE_METATYPE(platform::ArchivedDictionary)
