#include "CoderCollections.h"

#include "IntegerValue.h"

#include "Dates.h"
#include "EmptyValue.h"
#include "PropertyList.h"

namespace {

bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool || platform::isNumberValue(value);
}

// Nested property lists are small values inside an archive; they get tighter bounds than a file.
constexpr int kNestedPlistDepth = 64;

} // namespace

void encodeCollection(platform::KeyedArchiver &coder, const QVariant &object, const QString &key)
{
    if (!platform::isEmptyValue(object))
        coder.encodeObject(object, key);
}

void encodeStringCustom(platform::KeyedArchiver &coder, const QString &string, const QString &key)
{
    if (!string.isEmpty())
        coder.encodeObject(string, key);
}

void encodeBoolCustom(platform::KeyedArchiver &coder, bool value, const QString &key)
{
    if (value)
        coder.encodeBool(true, key);
}

void encodeIntCustom(platform::KeyedArchiver &coder, int value, const QString &key)
{
    if (value != 0)
        coder.encodeInt32(value, key);
}

void encodeFloatCustom(platform::KeyedArchiver &coder, float value, const QString &key)
{
    if (value != 0.0f)
        coder.encodeFloat(value, key);
}

void encodeDoubleCustom(platform::KeyedArchiver &coder, double value, const QString &key)
{
    if (value != 0.0)
        coder.encodeDouble(value, key);
}

void encodeNumberAsDouble(platform::KeyedArchiver &coder, const QVariant &number, const QString &key)
{
    if (isNumber(number))
        coder.encodeDouble(number.toDouble(), key);
}

double decodeNumberAsDoubleForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    // The value stands in the object's dictionary itself (written by encodeDouble), but a number object
    // written by another writer is accepted as well.
    const QVariant stored = coder.decodeObject(key);
    return isNumber(stored) ? stored.toDouble() : -1.0;
}

void encodeDateAsTimeInterval(platform::KeyedArchiver &coder, const QDateTime &date, const QString &key)
{
    if (date.isValid())
        encodeDoubleCustom(coder, platform::secondsSince1970(date), key);
}

QDateTime decodeDateAsTimeIntervalForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    const QVariant stored = coder.decodeObject(key);
    if (!isNumber(stored))
        return platform::distantPast();
    const QDateTime date = platform::dateFromSecondsSince1970(stored.toDouble());
    return date.isValid() ? date : platform::distantPast();
}

void encodeObjectPlist(platform::KeyedArchiver &coder, const QVariant &plist, const QString &key)
{
    if (platform::isEmptyValue(plist))
        return;
    const QByteArray xml = platform::PropertyList::toXml(plist);
    if (!xml.isEmpty())
        coder.encodeObject(xml, key);
}

QVariant decodeObjectPlistForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    const QByteArray data = coder.decodeData(key);
    if (data.isEmpty())
        return {};
    platform::PropertyList::Limits limits;
    limits.maxDepth = kNestedPlistDepth;
    return platform::PropertyList::fromData(data, nullptr, nullptr, limits);
}

QVariantList decodeArrayForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    return coder.decodeArray(key);
}

QVariantList decodeMutableArrayForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    return coder.decodeArray(key);
}

platform::ArchivedSet decodeSetForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    const QVariant stored = coder.decodeObject(key);
    if (stored.metaType() == QMetaType::fromType<platform::ArchivedSet>())
        return stored.value<platform::ArchivedSet>();
    if (stored.metaType() == QMetaType::fromType<platform::ArchivedCountedSet>())
        return platform::ArchivedSet {stored.value<platform::ArchivedCountedSet>().objects};
    return {};
}

platform::ArchivedSet decodeMutableSetForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    return decodeSetForKey(coder, key);
}

platform::ArchivedCountedSet decodeCountedSetForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    return coder.decodeCountedSet(key);
}

QVariantMap decodeDictionaryForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    return coder.decodeDictionary(key);
}

QVariantMap decodeMutableDictionaryForKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    return coder.decodeDictionary(key);
}
