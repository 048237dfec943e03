#include "Dates.h"

#include <cmath>

namespace platform {

QDateTime distantPast()
{
    return dateFromSecondsSinceReferenceDate(kDistantPastSinceReferenceDate);
}

bool isDistantPast(const QDateTime &date)
{
    return date.isValid() && secondsSinceReferenceDate(date) <= kDistantPastSinceReferenceDate;
}

QDateTime dateFromSecondsSince1970(double seconds)
{
    // Beyond some thirty million years the milliseconds no longer fit the date's count: no date.
    constexpr double kFarthestSeconds = 1e15;
    if (!(std::abs(seconds) <= kFarthestSeconds)) // NaN too
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

QDateTime dateFromSecondsSinceReferenceDate(double seconds)
{
    return dateFromSecondsSince1970(seconds + kReferenceDateSince1970);
}

double secondsSince1970(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

double secondsSinceReferenceDate(const QDateTime &date)
{
    return secondsSince1970(date) - kReferenceDateSince1970;
}

} // namespace platform
