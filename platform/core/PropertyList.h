#pragma once

#include "PropertyListSize.h"
#include "Uid.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

struct PropertyListLimits
{
    int maxDepth = 256;
    qint64 maxBytes = kMaximumPropertyListBytes;
};

// Property lists to and from QVariant trees. Values are QVariantMap (string keys), QVariantList, QString,
// qint64 (quint64 above the signed range), double, bool, QDateTime, QByteArray and platform::Uid; on writing,
// other integer types, float, QStringList and QVariantHash are accepted too.
//
// Reading is hardened: nesting and size are limited, malformed input gives a clear error and never a crash.
class PropertyList
{
public:
    enum class Format { Xml, Binary };

    using Limits = PropertyListLimits;

    // Reads either form (told apart by the binary signature). Answers an invalid QVariant on failure.
    static QVariant fromData(const QByteArray &data, QString *error = nullptr, Format *format = nullptr,
                             const Limits &limits = {});
    static QVariant readFile(const QString &path, QString *error = nullptr, Format *format = nullptr,
                             const Limits &limits = {});

    // Empty on failure (a value of a type a property list cannot hold, or nesting beyond the limit).
    static QByteArray toXml(const QVariant &value, QString *error = nullptr);
    static QByteArray toBinary(const QVariant &value, QString *error = nullptr);
    static QByteArray toData(const QVariant &value, Format format, QString *error = nullptr);

    // Writes through a temporary file renamed into place.
    static bool writeFile(const QString &path, const QVariant &value, Format format = Format::Xml,
                          QString *error = nullptr);

    // True when the value (recursively) is one a property list can hold.
    static bool isPropertyListValue(const QVariant &value);
};

// Writes the bytes to a temporary file beside the path, flushes it and renames it into place, so that the
// file is either the old one or the complete new one.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Reads a whole file, refusing files larger than the limit.
bool readWholeFile(const QString &path, QByteArray &bytes, QString *error = nullptr,
                   qint64 maxBytes = kMaximumPropertyListBytes);

} // namespace platform
