#pragma once

#include "Dates.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cmath>
#include <optional>

// How the records write themselves: defaults (empty, NO, 0) are left out, numbers are doubles, dates are
// seconds since 1970, relations are identifier arrays. Reading checks every identifier: a record's own
// identifier must be finite, whole and not negative (a record without one is left out of the library), and a reference
// that is not such an identifier reads as absent.
namespace recordcoding {

// Archives written by builds before this one hold the related records themselves instead of identifiers.
constexpr int ARCHIVE_VERSION_2 = 1621;

inline bool isIdentifier(double value)
{
    return std::isfinite(value) && value >= 0 && value == std::floor(value);
}

inline QString idsKey(const QString &key)
{
    return key + QStringLiteral("XYZIds");
}
inline QString countsKey(const QString &key)
{
    return key + QStringLiteral("XYZCounts");
}

inline void encodeString(platform::KeyedArchiver &coder, const QString &value, const QString &key)
{
    if (!value.isEmpty())
        coder.encodeString(value, key);
}
inline void encodeBool(platform::KeyedArchiver &coder, bool value, const QString &key)
{
    if (value)
        coder.encodeBool(true, key);
}
inline void encodeInt(platform::KeyedArchiver &coder, int value, const QString &key)
{
    if (value != 0)
        coder.encodeInt32(value, key);
}
inline void encodeFloat(platform::KeyedArchiver &coder, float value, const QString &key)
{
    if (value != 0.0f)
        coder.encodeFloat(value, key);
}
inline void encodeNumberAsDouble(platform::KeyedArchiver &coder, std::optional<double> value, const QString &key)
{
    if (value)
        coder.encodeDouble(*value, key);
}
inline void encodeDate(platform::KeyedArchiver &coder, const QDateTime &date, const QString &key)
{
    if (!date.isValid())
        return;
    const double seconds = platform::secondsSince1970(date);
    if (seconds != 0.0)
        coder.encodeDouble(seconds, key);
}
inline void encodeIds(platform::KeyedArchiver &coder, const QList<double> &ids, const QString &key)
{
    if (ids.isEmpty())
        return;
    QVariantList list;
    for (double id : ids)
        list.append(id);
    coder.encodeObject(list, key);
}
template<class Records> QList<double> idsOf(const Records &records)
{
    QList<double> ids;
    for (const auto &record : records)
        if (record)
            ids.append(record->objectId());
    return ids;
}
template<class Counted>
void encodeCountedSetAsObjectIds(platform::KeyedArchiver &coder, const Counted &set, const QString &key)
{
    QList<double> ids;
    QVariantList counts;
    for (const auto &member : set) {
        ids.append(member->objectId());
        counts.append(set.countForObject(member));
    }
    encodeIds(coder, ids, idsKey(key));
    if (!counts.isEmpty())
        coder.encodeObject(counts, countsKey(key));
}

// -1 when absent or no identifier.
inline double decodeReference(platform::KeyedUnarchiver &coder, const QString &key)
{
    bool present = false;
    const double value = coder.decodeNumber(key, &present);
    return present && isIdentifier(value) ? value : -1;
}
// The record's own identifier; NaN when missing or malformed, and the library then leaves the record out.
inline double decodeOwnIdentifier(platform::KeyedUnarchiver &coder, const QString &key)
{
    bool present = false;
    const double value = coder.decodeNumber(key, &present);
    return present && isIdentifier(value) ? value : qQNaN();
}
inline QDateTime decodeDate(platform::KeyedUnarchiver &coder, const QString &key)
{
    bool present = false;
    const double seconds = coder.decodeNumber(key, &present);
    return present && std::isfinite(seconds) ? platform::dateFromSecondsSince1970(seconds) : platform::distantPast();
}
// Dates of old archives are date objects.
inline QDateTime decodeDateObject(platform::KeyedUnarchiver &coder, const QString &key)
{
    const QDateTime date = coder.decodeDate(key);
    return date.isValid() ? date : platform::distantPast();
}
// The identifiers of an identifier array; entries that are no identifiers are dropped.
inline QList<double> decodeIds(platform::KeyedUnarchiver &coder, const QString &key)
{
    QList<double> ids;
    for (const QVariant &value : coder.decodeArray(key)) {
        bool ok = false;
        const double id = value.toDouble(&ok);
        if (ok
            && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
                || value.typeId() == QMetaType::Int)
            && isIdentifier(id))
            ids.append(id);
    }
    return ids;
}
// Parallel identifier and count arrays; arrays of different lengths give nothing, bad entries are dropped.
inline void decodeCountedIds(platform::KeyedUnarchiver &coder, const QString &key, QList<double> &ids,
                             QList<int> &counts)
{
    const QVariantList rawIds = coder.decodeArray(idsKey(key));
    const QVariantList rawCounts = coder.decodeArray(countsKey(key));
    if (rawIds.size() != rawCounts.size())
        return;
    for (qsizetype i = 0; i < rawIds.size(); ++i) {
        bool idOk = false, countOk = false;
        const double id = rawIds[i].toDouble(&idOk);
        const int count = rawCounts[i].toInt(&countOk);
        if (idOk && countOk && isIdentifier(id) && count > 0) {
            ids.append(id);
            counts.append(count);
        }
    }
}

} // namespace recordcoding
