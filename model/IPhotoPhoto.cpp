/*
 * Gives typed access to one image's dictionary from the album file. The accessors go through a few
 * helpers that check the stored type and turn a wrong one into a missing value; the roll and
 * library readers use the same helpers. Nothing is cached, so each call reads the dictionary again
 * and sees what setDict last put there.
 */
#include "IPhotoPhoto.h"

#include "Dates.h"

#include <QDir>

#include <cmath>

namespace {

const QString kMediaType = QStringLiteral("MediaType");
const QString kGuid = QStringLiteral("GUID");

} // namespace

IPhotoPhoto::IPhotoPhoto(const QVariantMap &dict, double photoId)
    : m_dict(dict)
    , m_photoId(photoId)
{ }

std::optional<double> IPhotoPhoto::number(const QVariantMap &dict, const QString &key)
{
    const QVariant value = dict.value(key);
    // Only these types count as numbers: a numeral stored as text is missing, and a stored true
    // reads as 1. Infinity and NaN are dropped too, so callers can compare the result freely.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool: {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString IPhotoPhoto::string(const QVariantMap &dict, const QString &key)
{
    const QVariant value = dict.value(key);
    // The fallback is a null string, not just an empty one. Callers that have a second choice,
    // such as guid(), test for null.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QDateTime IPhotoPhoto::referenceDate()
{
    return platform::dateFromSecondsSinceReferenceDate(0.0);
}

std::optional<QDateTime> IPhotoPhoto::dateFromInterval(const QVariantMap &dict, const QString &key)
{
    const auto seconds = number(dict, key);
    // Beyond a few thousand years a date means nothing; such values count as missing.
    if (!seconds || std::fabs(*seconds) > 1.0e11)
        return std::nullopt;
    return platform::dateFromSecondsSinceReferenceDate(*seconds);
}

QString IPhotoPhoto::mediaType() const
{
    return string(m_dict, kMediaType);
}

QString IPhotoPhoto::guid() const
{
    const QString value = string(m_dict, kGuid);
    if (!value.isNull())
        return value;
    // Seventeen significant digits are enough to keep any two different doubles apart, and a whole
    // number such as 12345 still prints as "12345".
    return QString::number(m_photoId, 'g', 17);
}

QString IPhotoPhoto::caption() const
{
    return string(m_dict, QStringLiteral("Caption"));
}

QString IPhotoPhoto::comment() const
{
    return string(m_dict, QStringLiteral("Comment"));
}

std::optional<double> IPhotoPhoto::aspectRatio() const
{
    return number(m_dict, QStringLiteral("Aspect Ratio"));
}

std::optional<double> IPhotoPhoto::rating() const
{
    return number(m_dict, QStringLiteral("Rating"));
}

std::optional<double> IPhotoPhoto::rollId() const
{
    return number(m_dict, QStringLiteral("Roll"));
}

QDateTime IPhotoPhoto::date() const
{
    // A photo without a usable date therefore sorts as 2001, after photos that are really older,
    // and cannot be told from one dated at that very moment.
    return dateFromInterval(m_dict, QStringLiteral("DateAsTimerInterval")).value_or(referenceDate());
}

QDateTime IPhotoPhoto::modDate() const
{
    return dateFromInterval(m_dict, QStringLiteral("ModDateAsTimerInterval")).value_or(referenceDate());
}

QDateTime IPhotoPhoto::metaModDate() const
{
    return dateFromInterval(m_dict, QStringLiteral("MetaModDateAsTimerInterval")).value_or(referenceDate());
}

QString IPhotoPhoto::path(const QString &key) const
{
    const QString value = string(m_dict, key);
    // A relative path is refused because it would otherwise depend on the current directory.
    if (value.isEmpty() || value.contains(QChar(0)) || !QDir::isAbsolutePath(value))
        return {};
    // Cleaning works on the text alone: "/a/../b.jpg" becomes "/b.jpg", whether or not the file
    // exists.
    return QDir::cleanPath(value);
}

QString IPhotoPhoto::imagePath() const
{
    return path(QStringLiteral("ImagePath"));
}

QString IPhotoPhoto::thumbPath() const
{
    return path(QStringLiteral("ThumbPath"));
}

int IPhotoPhoto::compareByDate(const IPhotoPhoto &other) const
{
    // Compared in whole milliseconds, so dates closer than that can come out equal; sortedPhotos()
    // then decides by photoId.
    const qint64 a = date().toMSecsSinceEpoch();
    const qint64 b = other.date().toMSecsSinceEpoch();
    return a < b ? -1 : (a > b ? 1 : 0);
}
