#pragma once

#include <QVariantMap>

#include <optional>

namespace platform {

// Where a picture was taken, as its GPS data names it: decimal degrees, south and west negative. Only a position
// the data names in full is one: both coordinates as numbers, finite and within 90 and 180 degrees, each with its
// hemisphere letter ("N" or "S", "E" or "W"). Zero denominators, text where numbers belong, missing or foreign
// letters give no position, never 0° N 0° E or a guess.
struct GpsPosition
{
    double latitude = 0;
    double longitude = 0;

    // The position a "{GPS}" dictionary (ImageSource's properties) names; none when it names none or the data is
    // damaged.
    static std::optional<GpsPosition> fromGpsDictionary(const QVariantMap &gps);
    // Whether the dictionary holds any part of a position (a coordinate or a hemisphere letter), readable or not:
    // a picture that meant to carry one.
    static bool mentionsPosition(const QVariantMap &gps);

    bool operator==(const GpsPosition &) const = default;
};

} // namespace platform
