#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <span>

// The countries' outlines of the map data (made at build time by scripts/place-table): which country holds a
// position, and the rings the map draws. Longitudes of a ring that crosses the date line run on past 180
// degrees (or below -180) instead of jumping; a ring around a pole is closed along it.
class CountryOutlines
{
public:
    struct Point
    {
        float longitude;
        float latitude;
    };
    struct Ring
    {
        uint32_t firstPoint;
        uint32_t pointCount;
        float minLongitude, minLatitude, maxLongitude, maxLatitude;
    };
    struct Country
    {
        uint32_t nameOffset;
        char code[2];
        char padding[2];
        uint32_t firstRing;
        uint32_t ringCount;
        float minLongitude, minLatitude, maxLongitude, maxLatitude;
    };

    // Reads the file; false with the reason when it is missing or damaged (then the outlines are empty).
    bool load(const QString &path, QString *error);

    // The index of the country whose outline holds the position (degrees; south and west negative), or -1.
    int countryAt(double latitude, double longitude) const;
    int countryCount() const { return int(m_countries.size()); }
    QString countryName(int index) const;
    // The two-letter ISO code, empty for a land that has none.
    QString countryCode(int index) const;
    std::span<const Ring> rings() const { return m_rings; }
    std::span<const Point> pointsOf(const Ring &ring) const { return m_points.subspan(ring.firstPoint, ring.pointCount); }

private:
    bool ringHolds(const Ring &ring, double longitude, double latitude) const;

    QByteArray m_data;
    std::span<const Country> m_countries;
    std::span<const Ring> m_rings;
    std::span<const Point> m_points;
    std::span<const char> m_strings;
};
