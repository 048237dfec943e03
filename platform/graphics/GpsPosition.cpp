#include "GpsPosition.h"

#include "IntegerValue.h"

#include <cmath>

namespace platform {

namespace {

// One coordinate signed by its hemisphere: `limit` degrees at most, the letter one of the two given (either case,
// blanks around it ignored).
std::optional<double> signedCoordinate(const QVariantMap &gps, const QString &key, double limit, QChar positive,
                                 QChar negative)
{
    const QVariant value = gps.value(key);
    if (!isNumberValue(value))
        return std::nullopt;
    const double degrees = value.toDouble();
    if (!std::isfinite(degrees) || degrees < 0 || degrees > limit)
        return std::nullopt;
    const QVariant ref = gps.value(key + QStringLiteral("Ref"));
    if (ref.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString letter = ref.toString().trimmed().toUpper();
    if (letter == positive)
        return degrees;
    if (letter == negative)
        return -degrees;
    return std::nullopt;
}

} // namespace

std::optional<GpsPosition> GpsPosition::fromGpsDictionary(const QVariantMap &gps)
{
    const std::optional<double> latitude = signedCoordinate(gps, QStringLiteral("Latitude"), 90, u'N', u'S');
    const std::optional<double> longitude = signedCoordinate(gps, QStringLiteral("Longitude"), 180, u'E', u'W');
    if (!latitude || !longitude)
        return std::nullopt;
    return GpsPosition {*latitude, *longitude};
}

bool GpsPosition::mentionsPosition(const QVariantMap &gps)
{
    for (const char *key : {"Latitude", "LatitudeRef", "Longitude", "LongitudeRef"})
        if (gps.contains(QLatin1String(key)))
            return true;
    return false;
}

} // namespace platform
