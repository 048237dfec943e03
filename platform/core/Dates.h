#pragma once

#include <QDateTime>

// The platform's date conventions: times as seconds (with fractions) since 1970-01-01 00:00:00 UTC or since
// the reference date 2001-01-01 00:00:00 UTC, and the "distant past" that stands for "no date".
namespace platform {

// Seconds from 1970-01-01 to the reference date 2001-01-01 (both UTC).
constexpr double kReferenceDateSince1970 = 978307200.0;

// The distant past as seconds since the reference date: the platform's earliest representable date.
constexpr double kDistantPastSinceReferenceDate = -63114076800.0;

QDateTime distantPast();
bool isDistantPast(const QDateTime &date);

// Conversions keep milliseconds (what QDateTime holds); results are in UTC.
QDateTime dateFromSecondsSince1970(double seconds);
QDateTime dateFromSecondsSinceReferenceDate(double seconds);
double secondsSince1970(const QDateTime &date);
double secondsSinceReferenceDate(const QDateTime &date);

} // namespace platform
