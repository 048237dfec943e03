#pragma once

#include "ArchiveValues.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// How the program's archives write values: defaults (nil, empty, NO, 0, 0.0) are left out so that a missing
// key reads back as the default, numbers are written as doubles, dates as seconds since 1970, and a missing
// collection reads back as an empty one. Every reader checks the stored type; a value of the wrong kind
// counts as absent.

// The object under the key, unless it is empty (nil, length 0 or count 0).
void encodeCollection(platform::KeyedArchiver &coder, const QVariant &object, const QString &key);
// Nothing for a null or zero-length string.
void encodeStringCustom(platform::KeyedArchiver &coder, const QString &string, const QString &key);
// Only YES is written.
void encodeBoolCustom(platform::KeyedArchiver &coder, bool value, const QString &key);
// Only a value other than 0 is written.
void encodeIntCustom(platform::KeyedArchiver &coder, int value, const QString &key);
// Only a value that does not compare equal to 0.0 is written (so -0.0 is left out too).
void encodeFloatCustom(platform::KeyedArchiver &coder, float value, const QString &key);
void encodeDoubleCustom(platform::KeyedArchiver &coder, double value, const QString &key);

// A number (qint64, double, bool... in the variant) as a double, zero included; nothing for nil or a
// value that is not a number.
void encodeNumberAsDouble(platform::KeyedArchiver &coder, const QVariant &number, const QString &key);
// The stored number, or -1.0 when the key is absent or holds no number.
double decodeNumberAsDoubleForKey(platform::KeyedUnarchiver &coder, const QString &key);

// Seconds since 1970-01-01 UTC through encodeDoubleCustom (so the 1970 instant itself is not written);
// nothing for an invalid date.
void encodeDateAsTimeInterval(platform::KeyedArchiver &coder, const QDateTime &date, const QString &key);
// The stored date, or the distant past when absent.
QDateTime decodeDateAsTimeIntervalForKey(platform::KeyedUnarchiver &coder, const QString &key);

// A property list stored as XML property-list data, unless empty or not a property list.
void encodeObjectPlist(platform::KeyedArchiver &coder, const QVariant &plist, const QString &key);
// The stored property list; invalid when absent or when the data is not a readable property list.
QVariant decodeObjectPlistForKey(platform::KeyedUnarchiver &coder, const QString &key);

// The stored collection, or a new empty one when the key is absent or holds another kind of value.
QVariantList decodeArrayForKey(platform::KeyedUnarchiver &coder, const QString &key);
QVariantList decodeMutableArrayForKey(platform::KeyedUnarchiver &coder, const QString &key);
// A stored counted set is a set too (its distinct members).
platform::ArchivedSet decodeSetForKey(platform::KeyedUnarchiver &coder, const QString &key);
platform::ArchivedSet decodeMutableSetForKey(platform::KeyedUnarchiver &coder, const QString &key);
platform::ArchivedCountedSet decodeCountedSetForKey(platform::KeyedUnarchiver &coder, const QString &key);
QVariantMap decodeDictionaryForKey(platform::KeyedUnarchiver &coder, const QString &key);
QVariantMap decodeMutableDictionaryForKey(platform::KeyedUnarchiver &coder, const QString &key);
